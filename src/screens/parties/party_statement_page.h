#pragma once
// The account statement of clients or of suppliers: read-only rows built by
// domain/party_statement.h from the store's movements, filtered by party, period and
// currency, with the debit, credit and balance cards and the printed statement. The twin
// screens differ only in their Side and texts.
#include "domain/party_statement.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

class PublishingProvider;
class QComboBox;
class QLabel;
class QToolButton;

class PartyStatementPage : public ListScreen
{
    Q_OBJECT
public:
    enum Column { Date, Party, Type, Amount };

    const QList<PartyStatement::Row> &rows() const { return m_model.records(); }
    QComboBox *partyBox() const;
    QComboBox *currencyBox() const;
    QToolButton *clearButton() const { return m_clear; }
    QToolButton *printButton() const { return m_print; }
    QToolButton *refreshButton() const { return m_refresh; }
    // The three cards' figures as shown.
    QLabel *debitFigure() const { return m_debit; }
    QLabel *creditFigure() const { return m_credit; }
    QLabel *balanceFigure() const { return m_balance; }

    // The filter the controls hold now.
    PartyStatement::Filter filter() const;
    QCoro::Task<void> printStatement();
    void clearFilters();

protected:
    PartyStatementPage(PartyStatement::Side side, PublishingProvider *business, QWidget *parent = nullptr);

private:
    QList<RecordColumn<PartyStatement::Row>> columns(PartyStatement::Side side);
    void buildFilters();
    void buildTotalsAndButtons();
    void followStore();
    // The first rows, and the lists they need read again.
    void openWithFreshLists();
    // The rows built at once, for a filter the user chose.
    void rebuild();
    // What a change of the store's lists asks to be made again on a pool thread; only the
    // newest build of each part is shown.
    struct Asked
    {
        bool rows = false;
        bool bankMarks = false;
        bool currencies = false;
    };
    void startBuild(Asked asked);
    struct Built;
    static Built statementOf(PartyStatement::Side side, const QList<PublishingTransaction> &movements,
                             const QList<PublishingClient> &parties, const PartyStatement::Filter &filter);
    void showBuilt(Built built);
    void showBankMarks();
    void showClearButton();
    void fillParties();
    // The currency menu refilled; whether the chosen currency changed (it was gone from the
    // choices).
    bool showCurrencies(const QStringList &choices);
    void showTotals();
    void refresh();
    void followMovements();
    const QList<PublishingClient> &parties() const;

    const PartyStatement::Side m_side;
    PublishingProvider *m_store;
    RecordTableModel<PartyStatement::Row> m_model;
    // The rows and totals shown, which the printout takes as they are.
    PartyStatement::Statement m_statement;
    QSet<QString> m_bankPaid;
    PartyStatement::PartyNames m_partyNames;
    bool m_followPending = false;
    quint64 m_rowsAsked = 0;
    quint64 m_bankMarksAsked = 0;
    quint64 m_currenciesAsked = 0;
    int m_partyChoice = -1;
    int m_currencyChoice = -1;
    QToolButton *m_clear = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_debit = nullptr;
    QLabel *m_credit = nullptr;
    QLabel *m_balance = nullptr;
};
