/*
 * Keeps a table, its totals and its printout in step with the store's house transactions. Filter
 * changes and store signals both end in rebuild(), which refills the filter boxes, puts the
 * movements that pass isShown() into m_model and totals them by currency. Writes go the other way:
 * a button or row action opens a MovementDialog, its saveRequested runs save(), and MovementSteps
 * is given the store call to run; deletion is handed over likewise. The constructor must set up
 * the filters, footer and store connections before the first rebuild() and the opening loads.
 */
#include "screens/treasury/house_treasury_page.h"

#include "domain/clock.h"
#include "domain/list_filters.h"
#include "domain/money.h"
#include "domain/party_statement.h"
#include "domain/permission_catalogue.h"
#include "platform/print/print_service.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "services/reports/statement_reports.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

using namespace HouseTreasury;

namespace {
constexpr Rgb green = Palette::success;
constexpr Rgb red = Palette::error;
constexpr Rgb blue = Palette::info;

// Arguments come by value so that they live in the coroutine's frame across the co_await. The
// result is std::nullopt on every path, including the one where the store is already destroyed and
// nothing is written.
QCoro::Task<std::optional<QString>> writeMovement(QPointer<PublishingProvider> store, HouseTransaction movement,
                                                  bool editing)
{
    if (!store) co_return std::nullopt;
    if (editing) {
        auto update = store->updateHouseTransaction(std::move(movement));
        co_await update;
    } else {
        auto add = store->addHouseTransaction(std::move(movement));
        co_await add;
    }
    co_return std::nullopt;
}

// Works as writeMovement does: the guarded store is tested when the work starts, not when it was
// put together, and a store that is gone means no deletion.
QCoro::Task<std::optional<QString>> removeMovement(QPointer<PublishingProvider> store, QString id)
{
    if (!store) co_return std::nullopt;
    auto removal = store->deleteHouseTransaction(std::move(id));
    co_await removal;
    co_return std::nullopt;
}
} // namespace

// columns() runs inside the initialiser list. Its lambdas capture this but read m_store only when
// a cell is asked for, and m_store is declared before m_model, so it is already set by then.
HouseTreasuryPage::HouseTreasuryPage(PublishingProvider *business, AccountingProvider *accounting, QWidget *parent)
    : ListScreen(QStringLiteral("الخزينة الرئيسية"), Variant::Dark, parent), m_store(business),
      m_accounting(accounting), m_model(columns())
{
    setObjectName(QStringLiteral("HouseTreasuryPage"));
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد معاملات في الخزينة"));
    // rebuild() dereferences m_filters and writes to m_figures, so addFiltersAndTotals() has to
    // come before it.
    addButtons();
    addFiltersAndTotals();
    followStore();

    // Shows what the store already holds. The loads start afterwards, with followStore()
    // connected, so a change they cause comes back through rebuild().
    rebuild();
    MovementSteps::startOpeningLoads(this, m_store, m_accounting, &PublishingProvider::fetchHouseTransactions);
}

QList<RecordColumn<HouseTransaction>> HouseTreasuryPage::columns()
{
    // One entry for each value of Column, in the same order; Actions must stay last in both, since
    // setRowActions() addresses it by number.
    return {
        {.title = QStringLiteral("التاريخ"),
         .display = [](const HouseTransaction &m) { return Filters::dayText(m.date); }},
        {.title = QStringLiteral("نوع العملية"),
         .display = [](const HouseTransaction &m) { return typeLabel(m); },
         .color = [](const HouseTransaction &m) -> std::optional<Rgb> { return isIncome(m) ? green : red; }},
        {.title = QStringLiteral("العميل أو المورد"),
         .display =
             [this](const HouseTransaction &m) {
                 // The party is looked up in the store's current lists each time the cell is asked
                 // for, so a movement's kind can change when clients or suppliers are reloaded.
                 return partyText(m, partyKind(m, m_store->clients(), m_store->suppliers()));
             },
         .color = [this](const HouseTransaction &m) -> std::optional<Rgb> {
             // Client is green and Supplier red; General leaves the switch and takes the blue
             // below.
             switch (partyKind(m, m_store->clients(), m_store->suppliers())) {
             case PartyKind::Client: return green;
             case PartyKind::Supplier: return red;
             case PartyKind::General: break;
             }
             return blue;
         }},
        {.title = QStringLiteral("الوصف"),
         .display =
             [](const HouseTransaction &m) { return debitOf(m) > 0 ? QStringLiteral("مدين") : QStringLiteral("دائن"); },
         .color = [](const HouseTransaction &m) -> std::optional<Rgb> { return debitOf(m) > 0 ? green : red; }},
        {.title = QStringLiteral("البيان"),
         .display = [](const HouseTransaction &m) { return statementText(m); },
         .toolTip = [](const HouseTransaction &m) { return statementText(m); }},
        {.title = QStringLiteral("إيداع"),
         .display =
             [](const HouseTransaction &m) {
                 // A debit of 1500 fills this column, while a debit of 0 or less shows "-"; the
                 // side column uses the same test, so the two agree.
                 return debitOf(m) > 0 ? Money::fixed(debitOf(m), 0) : QStringLiteral("-");
             },
         .color = [](const HouseTransaction &) -> std::optional<Rgb> { return green; }},
        {.title = QStringLiteral("سحب"),
         .display =
             [](const HouseTransaction &m) {
                 // Tests the credit by itself and not as the opposite of the debit, so a movement
                 // with neither shows "-" in both amount columns.
                 return creditOf(m) > 0 ? Money::fixed(creditOf(m), 0) : QStringLiteral("-");
             },
         .color = [](const HouseTransaction &) -> std::optional<Rgb> { return red; }},
        {.title = QStringLiteral("إجراءات")},
    };
}

// Income and expense in the bar; edit and delete on each row.
void HouseTreasuryPage::addButtons()
{
    using namespace Permissions;
    // Both add buttons ask for editHouseTransactions, whereas the pencil on a row asks for
    // editHouseTransaction: two separate permissions with nearly the same name. The true or false
    // passed on makes the dialog one for income or for expense.
    m_income = addButton({.text = QStringLiteral("إيراد خزينة"),
                          .icon = QStringLiteral("plus"),
                          .kind = QStringLiteral("success"),
                          .permission = QString::fromLatin1(editHouseTransactions),
                          .refusalLabel = QStringLiteral("إضافة معاملة خزينة"),
                          .run = [this] { showTreasuryTransactionDialog(true); },
                          .fill = true});
    m_expense = addButton({.text = QStringLiteral("مصروف خزينة"),
                           .icon = QStringLiteral("minus"),
                           .kind = QStringLiteral("error"),
                           .permission = QString::fromLatin1(editHouseTransactions),
                           .refusalLabel = QStringLiteral("إضافة معاملة خزينة"),
                           .run = [this] { showTreasuryTransactionDialog(false); },
                           .fill = true});
    // The actions stand in the order of the Action enum, Edit and then Delete.
    setRowActions(Actions, {
                               {.icon = QStringLiteral("pencil"),
                                .color = Theme::blue,
                                .toolTip = QStringLiteral("تعديل"),
                                .role = ActionRole::Main,
                                .permission = QString::fromLatin1(editHouseTransaction),
                                .refusalLabel = QStringLiteral("تعديل"),
                                .run =
                                    [this](int row) {
                                        // The record is copied before the dialog opens, because a
                                        // later rebuild() replaces the model's records. The
                                        // dialog's direction comes from the movement itself, so an
                                        // expense opens as an expense.
                                        const HouseTransaction m = m_model.record(row);
                                        showTreasuryTransactionDialog(isIncome(m), m);
                                    }},
                               {.icon = QStringLiteral("trash-2"),
                                .color = Theme::error,
                                .toolTip = QStringLiteral("حذف"),
                                .role = ActionRole::Delete,
                                .permission = QString::fromLatin1(deleteHouseTransaction),
                                .refusalLabel = QStringLiteral("حذف"),
                                .run = [this](int row) { confirmDeleteTreasuryTransaction(m_model.record(row)); }},
                           });
    // The lock is worked out from the record now at that row, so it follows the movement when
    // filtering or reloading moves it to another row.
    setRowLock([this](int row) { return isLocked(m_model.record(row)); });
}

// The filter card, the footer's totals, and the app bar's refresh and print.
void HouseTreasuryPage::addFiltersAndTotals()
{
    m_filters = new TreasuryFilters(filterBar(), this);
    connect(m_filters, &TreasuryFilters::changed, this, &HouseTreasuryPage::rebuild);
    m_figures =
        BalanceFooter::add(footer(), QStringLiteral("إجمالي الإيرادات"), QStringLiteral("إجمالي المصاريف"), this);

    m_refresh = addRefreshButton(QStringLiteral("تحديث"));
    m_print = addPrintButton(QStringLiteral("طباعة كشف حساب الخزينة"));
    // Reloading only asks the store to fetch; the table changes when houseTransactionsChanged
    // reaches rebuild().
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { QuietLoad::reload(m_store, &PublishingProvider::fetchHouseTransactions); });
    connect(m_print, &QToolButton::clicked, this, [this] { printTreasuryReport(); });
}

void HouseTreasuryPage::followStore()
{
    bindPublishingProvider(m_store);
    // Clients and suppliers matter as much as the movements: their lists feed the filter boxes,
    // isShown() and the party column.
    connect(m_store, &PublishingProvider::houseTransactionsChanged, this, &HouseTreasuryPage::rebuild);
    connect(m_store, &PublishingProvider::clientsChanged, this, &HouseTreasuryPage::rebuild);
    connect(m_store, &PublishingProvider::suppliersChanged, this, &HouseTreasuryPage::rebuild);
}

QComboBox *HouseTreasuryPage::clientFilter() const
{
    return m_filters->clientBox();
}

QComboBox *HouseTreasuryPage::supplierFilter() const
{
    return m_filters->supplierBox();
}

QComboBox *HouseTreasuryPage::currencyFilter() const
{
    return m_filters->currencyBox();
}

Filter HouseTreasuryPage::filter() const
{
    // Converts the shared filter card's state into this screen's own Filter type, the one
    // isShown() takes.
    return m_filters->state().as<Filter>();
}

void HouseTreasuryPage::rebuild()
{
    // Currency choices come from all the store's movements and not from the filtered ones, so
    // picking one currency does not remove the others from the box. The refill precedes filter(),
    // so the rows are matched against what the boxes hold afterwards.
    m_filters->refill(m_store->clients(), m_store->suppliers(), currencyChoices(m_store->houseTransactions()));
    const Filter f = filter();
    QList<HouseTransaction> shown;
    for (const HouseTransaction &m : m_store->houseTransactions())
        if (isShown(m, f, m_store->clients(), m_store->suppliers())) shown.append(m);
    m_model.setRecords(std::move(shown));
    // Must follow setRecords(), since the totals are added up from the model's rows.
    showTotals();
}

void HouseTreasuryPage::showTotals()
{
    // Adds up the shown rows only, so the footer follows the filters. Amounts in different
    // currencies are never summed together.
    const QList<Totals> groups = totalsByCurrency(shownMovements());
    // The three lists run in parallel: with two currencies on show each holds two figures, and the
    // same position means the same currency.
    QStringList income, expenses, balance;
    for (const Totals &g : groups) {
        // Each set carries the currency of the movements it adds up.
        const QString &label = g.currency;
        income << PartyStatement::figure(g.income, label);
        expenses << PartyStatement::figure(g.expenses, label);
        balance << PartyStatement::figure(g.balance(), label);
    }
    // The last argument is false when the table is empty, which tells the footer that there are no
    // rows behind the figures.
    m_figures.show(income, expenses, balance, !shownMovements().isEmpty());
}

void HouseTreasuryPage::clearFilters()
{
    m_filters->clear();
}

// Without editing the dialog starts on today with empty fields; with it, the movement's day,
// amount, statement and party are filled in before the signals are connected. Nothing is written
// here: that waits for saveRequested.
void HouseTreasuryPage::showTreasuryTransactionDialog(bool income, const std::optional<HouseTransaction> &editing)
{
    QDate day = Clock::today();
    if (editing) {
        day = Filters::dayOf(editing->date);
        if (!day.isValid()) return; // a movement without a readable day cannot be edited
    }
    QList<Account> accounts;
    // Only expense accounts are offered. The dialog shows their menu just for outgoing movements,
    // because textsFor() sets withAccounts to the opposite of income.
    for (const Account &a : m_accounting->accounts())
        if (a.type == AccountType::expense) accounts.append(a);
    const MovementDialog::Texts texts =
        MovementDialog::textsFor(income, editing.has_value(),
                                 editing ? (income ? QStringLiteral("تعديل إيراد خزينة")
                                                   : QStringLiteral("تعديل مصروف خزينة"))
                                         : (income ? QStringLiteral("إضافة إيراد خزينة")
                                                   : QStringLiteral("إضافة مصروف خزينة")),
                                 income ? QStringLiteral("success")
                                        : QStringLiteral("error")); // filled, as the add buttons
    auto *dialog = new MovementDialog(this, texts, m_store->clients(), m_store->suppliers(), accounts);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDay(day);
    if (editing) {
        // Rounding first keeps floating-point residue out of the field: 0.30000000000000004 is
        // offered for editing as 0.3.
        dialog->amountField()->setText(Money::shortest(Money::round(editing->amount, 6)));
        dialog->statementField()->setText(editing->description);
        // clientId may hold a client's or a supplier's id, so the kind is found by searching both
        // lists. An id found in neither leaves the dialog on its general kind with no party
        // chosen.
        if (editing->clientId && !editing->clientId->isEmpty()) {
            const QString id = *editing->clientId;
            const auto has = [&](const QList<PublishingClient> &list) {
                return std::any_of(list.cbegin(), list.cend(), [&](const PublishingClient &p) { return p.id == id; });
            };
            // Clients are searched first and the loop stops at the first list with a match, so an
            // id present in both counts as a client.
            for (const auto &[list, kind] : {std::pair{&m_store->clients(), MovementDialog::PartyKind::Client},
                                             std::pair{&m_store->suppliers(), MovementDialog::PartyKind::Supplier}}) {
                if (!has(*list)) continue;
                // The kind has to be set before choose(), which uses it to decide between the
                // client box and the supplier box.
                dialog->setPartyKind(kind);
                for (const PublishingClient &p : *list)
                    if (p.id == id) dialog->choose(p);
                break;
            }
        }
    }
    const bool isNew = !editing;
    // The dialog deletes itself on closing, so the lambdas hold a guarded pointer that turns null
    // instead of dangling.
    QPointer<MovementDialog> guard(dialog);
    // A new movement's statement names the chosen party, and names none once it is taken back.
    connect(dialog, &MovementDialog::partyChosen, this, [guard, income, isNew](const PublishingClient &p) {
        // An edited movement keeps its own statement when another party is chosen; only new ones
        // get the generated phrase.
        if (!guard || !isNew) return;
        const bool supplier = guard->partyKind() == MovementDialog::PartyKind::Supplier;
        guard->fillStatement(partyPhrase(income, supplier, p.companyName));
    });
    connect(dialog, &MovementDialog::partyCleared, this, [guard] {
        if (guard) guard->restoreStatement();
    });
    // editing is a reference parameter, so it is captured by value: the save happens long after
    // this method has returned.
    connect(dialog, &MovementDialog::saveRequested, this,
            [this, guard, income, editing] { save(guard, income, editing); });
    m_dialog = dialog;
    dialog->open();
}

// Turns the dialog's fields into a movement and passes the write to MovementSteps. It stops early
// if the dialog is gone, the amount fails its check, movementOf() yields nothing, or the edited
// movement has no id.
QCoro::Task<void> HouseTreasuryPage::save(QPointer<MovementDialog> dialog, bool income,
                                          std::optional<HouseTransaction> editing)
{
    // checkAmount() also puts the error text on the field, so a refused amount leaves the dialog
    // open with its reason showing.
    if (!dialog || !dialog->checkAmount()) co_return;
    const std::optional<PublishingClient> party = dialog->chosenParty();
    const std::optional<Account> account = dialog->chosenAccount();
    Draft draft;
    draft.income = income;
    draft.amountText = dialog->amountField()->text();
    draft.statement = dialog->statementField()->text();
    draft.day = dialog->day();
    // With no account chosen accountId is left as Draft made it; the party's id and name below are
    // treated alike.
    if (account) draft.accountId = account->id;
    if (party) {
        draft.partyId = party->id;
        draft.partyName = party->companyName;
    }
    // The original movement goes along with the draft, so movementOf() can tell an edit from a new
    // entry.
    const std::optional<HouseTransaction> movement =
        movementOf(draft, dialog->pendingSave().timeOfDay(Clock::now().time()), dialog->pendingSave().id(), editing);
    if (!movement) co_return; // an amount that is not above 0 saves nothing
    // An edited movement without an id cannot be addressed in the store, so the dialog closes as
    // accepted and no write is started.
    if (editing && editing->id.isEmpty()) {
        dialog->accept();
        co_return;
    }
    // The work captures a guarded store and its own copy of the movement, and so depends on
    // neither the page nor the dialog when it runs.
    QPointer<PublishingProvider> store(m_store);
    const bool isEdit = editing.has_value();
    const HouseTransaction toSend = *movement;
    ActionRunner::Work work = [store, toSend, isEdit] { return writeMovement(store, toSend, isEdit); };
    // Only a new movement brings a success text; an edit passes a null string.
    const QString saved = isEdit ? QString() : QStringLiteral("تم حفظ المعاملة بنجاح");
    co_await MovementSteps::saveFromDialog(this, dialog, saved, std::move(work));
}

QCoro::Task<void> HouseTreasuryPage::confirmDeleteTreasuryTransaction(HouseTransaction movement)
{
    // Without an id there is nothing to address in the store, so the user is not even asked.
    if (movement.id.isEmpty()) co_return;
    QPointer<PublishingProvider> store(m_store);
    const QString id = movement.id;
    ActionRunner::Work work = [store, id] { return removeMovement(store, id); };
    // The row is searched for when the function is called, not now, because a rebuild() in between
    // can move it. indexOf() compares whole records and gives -1 when the movement is no longer
    // shown or has changed.
    std::function<int()> rowOf = [this, movement] { return int(m_model.records().indexOf(movement)); };
    co_await MovementSteps::confirmDelete(this, QStringLiteral("هل أنت متأكد من حذف هذه المعاملة؟"), std::move(rowOf),
                                          std::move(work));
}

QCoro::Task<void> HouseTreasuryPage::printTreasuryReport()
{
    // The filter is read once, so the printed rows and the names and period in the report's
    // arguments all come from the same choices.
    const Filter f = filter();
    QList<HouseTransaction> printed;
    // The statement prints what the table shows: the currency choice holds too.
    for (const HouseTransaction &m : m_store->houseTransactions())
        if (isShown(m, f, m_store->clients(), m_store->suppliers())) printed.append(m);
    // An empty selection ends with a notice, before any report is generated.
    if (printed.isEmpty()) {
        SnackBar::show(this, QStringLiteral("لا توجد معاملات للطباعة"), SnackBar::Kind::Info);
        co_return;
    }
    const std::optional<QString> client = TreasuryFilters::nameOf(m_store->clients(), f.clientId);
    const std::optional<QString> supplier = TreasuryFilters::nameOf(m_store->suppliers(), f.supplierId);
    const std::optional<QDate> start = f.period.from;
    const std::optional<QDate> end = f.period.to;
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    // This lambda is itself a coroutine, and its captures live in the lambda object and not in the
    // coroutine's frame. The Work that holds it must therefore stay alive until the print has
    // finished.
    ActionRunner::Work work = [client, end, start, supplier, printed]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes =
            co_await StatementReports::generatePublishingHouseTreasuryReport(client, end, start, supplier, printed);
        co_await PrintService::instance().printPdf(bytes, QStringLiteral("house_treasury_report"));
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
