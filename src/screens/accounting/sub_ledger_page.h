#pragma once
// Screen "دفتر الأستاذ الفرعي": the own accounts of clients and of suppliers with their
// balances (opening balance included), in two groups with a total each; a row opens its
// statement in the general ledger.
#include "domain/ledgers.h"
#include "tables/record_table_model.h"
#include "widgets/screen_frame.h"

class AccountingProvider;
class QBoxLayout;
class QLabel;
class QStackedWidget;
class QTableView;

class SubLedgerPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit SubLedgerPage(AccountingProvider *accounting, QWidget *parent = nullptr);

    struct Entry
    {
        Account account;
        double balance = 0; // as shown
    };

    QTableView *clientTable() const { return m_clients.table; }
    QLabel *clientTotal() const { return m_clients.total; }
    const QList<Entry> &clients() const { return m_clients.model->records(); }
    const QList<Entry> &suppliers() const { return m_suppliers.model->records(); }
    // Side by side above 700 pixels of width, stacked otherwise.
    bool sideBySide() const;
    // Opens the general ledger on an account.
    void openStatement(const QString &accountId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Group
    {
        QFrame *card = nullptr;
        QLabel *total = nullptr;
        QStackedWidget *stack = nullptr;
        QTableView *table = nullptr;
        RecordTableModel<Entry> *model = nullptr;
    };
    Group buildGroup(const QString &title, const QColor &colour);
    void rebuild();
    void show(Group &group, const SubLedger::Group &figures);

    QPointer<AccountingProvider> m_store;
    Group m_clients;
    Group m_suppliers;
    QBoxLayout *m_groups = nullptr;
};
