/*
 * Declares the main treasury page: a ListScreen over a model of HouseTransaction records, with
 * filters, footer figures and a movement dialog. Filters and store signals lead to the private
 * rebuild(), which sets the records that shownMovements() exposes; the dialog leads to save(). The
 * accessors return pointers to widgets set up during construction.
 */
#pragma once
// Screen "الخزينة الرئيسية": the house treasury's movements filtered by period, party and
// currency (domain/house_treasury.h), their totals, manual income and expense added, edited
// and deleted (locked rows offer neither), and the printed treasury statement.
#include "domain/house_treasury.h"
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

class HouseTreasuryPage : public ListScreen
{
    Q_OBJECT
public:
    // The order must match the list built by columns(), as Actions is passed on as a column
    // number.
    enum Column { Date, Type, Party, Side, Statement, Deposit, Withdrawal, Actions };
    enum Action { Edit, Delete };

    HouseTreasuryPage(PublishingProvider *business, AccountingProvider *accounting, QWidget *parent = nullptr);

    // Refers to the model's own list, which the next rebuild() replaces; copy a movement that is
    // needed for longer.
    const QList<HouseTransaction> &shownMovements() const { return m_model.records(); }
    QPushButton *incomeButton() const { return m_income; }
    QPushButton *expenseButton() const { return m_expense; }
    QComboBox *clientFilter() const;
    QComboBox *supplierFilter() const;
    QComboBox *currencyFilter() const;
    QToolButton *clearButton() const { return m_filters->clearButton(); }
    QToolButton *printButton() const { return m_print; }
    QToolButton *refreshButton() const { return m_refresh; }
    QLabel *incomeFigure() const { return m_figures.in; }
    QLabel *expenseFigure() const { return m_figures.out; }
    QLabel *balanceFigure() const { return m_figures.balance; }
    // Null until a dialog has been opened, and null again after it closes and deletes itself.
    MovementDialog *openDialog() const { return m_dialog; }

    HouseTreasury::Filter filter() const;
    // Opens the movement dialog for a new movement or on a shown one.
    void showTreasuryTransactionDialog(bool income, const std::optional<HouseTransaction> &editing = std::nullopt);
    // Takes the movement by value because the coroutine outlives the call, and the row it came
    // from may be gone by then.
    QCoro::Task<void> confirmDeleteTreasuryTransaction(HouseTransaction movement);
    QCoro::Task<void> printTreasuryReport();
    void clearFilters();

private:
    // Not static, as the party column's lambdas capture this to look names up in m_store.
    QList<RecordColumn<HouseTransaction>> columns();
    void addButtons();
    void addFiltersAndTotals();
    void followStore();
    void rebuild();
    void showTotals();
    QCoro::Task<void> save(QPointer<MovementDialog> dialog, bool income, std::optional<HouseTransaction> editing);

    // Has to stay above m_model, so that it is set before the model receives columns that refer to
    // it.
    PublishingProvider *m_store;
    AccountingProvider *m_accounting;
    RecordTableModel<HouseTransaction> m_model;
    // Null until addFiltersAndTotals() runs; filter() and the filter accessors use it without a
    // test.
    TreasuryFilters *m_filters = nullptr;
    QPushButton *m_income = nullptr;
    QPushButton *m_expense = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_refresh = nullptr;
    // Copied from what BalanceFooter::add() returns; showTotals() fills it.
    BalanceFooter m_figures;
    QPointer<MovementDialog> m_dialog;
};
