/*
 * Declares the bank account page: a ListScreen whose model holds BankStatementRow records, with a
 * filter card, buttons, footer figures and a movement dialog around it. filter() gives the choices
 * as a BankStatement::Filter, and the dialog leads to save(), which tells an edit from a new entry
 * by its optional id. The two providers are held as plain pointers and the dialog as a guarded
 * one.
 */
#pragma once
// Screen "حساب البنك": the bank account's statement rows filtered by period, party and
// currency (domain/bank_statement.h), their totals, direct deposits and withdrawals added,
// edited and deleted ("bank_" rows only), and the printed bank statement.
#include "domain/bank_statement.h"
#include "screens/treasury/movement_dialog.h"
#include "screens/treasury/movement_steps.h"
#include "screens/treasury/treasury_filters.h"
#include "tables/record_table_model.h"
#include "widgets/kit/balance_footer.h"
#include "widgets/kit/list_screen.h"

#include <QPointer>

class AccountingProvider;
class PublishingProvider;
class QComboBox;
class QLabel;
class QToolButton;

class BankTransactionsPage : public ListScreen
{
    Q_OBJECT
public:
    // The values serve as column numbers, so they have to keep the order of the list that
    // columns() returns.
    enum Column { Date, Type, Party, Side, AccountName, Statement, Deposit, Withdrawal, Actions };
    enum Action { Edit, Delete };

    BankTransactionsPage(PublishingProvider *business, AccountingProvider *accounting, QWidget *parent = nullptr);

    // Hands out the model's own list by reference; copy a row that has to outlive a change of the
    // records.
    const QList<BankStatementRow> &shownRows() const { return m_model.records(); }
    QPushButton *depositButton() const { return m_deposit; }
    QPushButton *withdrawalButton() const { return m_withdrawal; }
    QComboBox *clientFilter() const;
    QComboBox *supplierFilter() const;
    QComboBox *currencyFilter() const;
    QToolButton *clearButton() const { return m_filters->clearButton(); }
    QToolButton *printButton() const { return m_print; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLabel *depositsFigure() const { return m_figures.in; }
    QLabel *withdrawalsFigure() const { return m_figures.out; }
    QLabel *balanceFigure() const { return m_figures.balance; }
    // Null before a dialog is opened and again once it is destroyed, because QPointer clears
    // itself.
    MovementDialog *openDialog() const { return m_dialog; }

    BankStatement::Filter filter() const;
    // Leaving out editing means a new entry; passing a row means changing that row.
    void showBankTransactionDialog(bool deposit, const std::optional<BankStatementRow> &editing = std::nullopt);
    QCoro::Task<void> confirmDeleteBankTransaction(QString id);
    QCoro::Task<void> printBankReport();
    void clearFilters();

private:
    static QList<RecordColumn<BankStatementRow>> columns();
    void addButtons();
    void addFiltersAndTotals();
    void followStore();
    void rebuild();
    void showTotals();
    // The guarded dialog and the shared state are taken by value, so both stay usable after a
    // suspension.
    QCoro::Task<void> save(QPointer<MovementDialog> dialog, std::shared_ptr<BankStatement::DialogState> state,
                           std::optional<QString> editingId);

    PublishingProvider *m_store;
    AccountingProvider *m_accounting;
    RecordTableModel<BankStatementRow> m_model;
    TreasuryFilters *m_filters = nullptr;
    QPushButton *m_deposit = nullptr;
    QPushButton *m_withdrawal = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_refresh = nullptr;
    BalanceFooter m_figures;
    QPointer<MovementDialog> m_dialog;
};
