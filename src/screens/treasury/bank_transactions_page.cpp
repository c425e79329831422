/*
 * Shows the bank's movements as a filtered table with totals, and lets the user add, edit, delete
 * and print them. The store holds the records: its change signals and the filter card both lead to
 * rebuild(), which refills the filters, picks the rows and renews the totals. An add or edit
 * gathers its input in a DialogState shared by the dialog's handlers, which save() turns into a
 * transaction for the store. Writes and prints are handed over as work closures that carry their
 * own copies, because the dialog or the store may be gone before they run.
 */
#include "screens/treasury/bank_transactions_page.h"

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

using namespace BankStatement;

namespace {

// With no default label, a compiler can warn about a TypeColour that has no case here; BlueGrey
// and a value outside the enum share the return at the end.
Rgb colourOf(TypeColour colour)
{
    switch (colour) {
    case TypeColour::Orange: return Palette::orange600;
    case TypeColour::Red: return Palette::red600;
    case TypeColour::Purple: return Palette::purple600;
    case TypeColour::Blue: return Palette::blue600;
    case TypeColour::Pink: return Palette::pink600;
    case TypeColour::Teal: return Palette::teal600;
    case TypeColour::Green: return Palette::green600;
    case TypeColour::DeepOrange: return Palette::deepOrange600;
    case TypeColour::BlueGrey: break;
    }
    return Palette::blueGrey600;
}

// The parameters are taken by value so that they live in the coroutine's frame while the store
// call is suspended. An `editingId` selects the update; without one the movement is added under
// the id it already carries.
QCoro::Task<std::optional<QString>> writeMovement(QPointer<PublishingProvider> store, BankDirectTransaction movement,
                                                  std::optional<QString> editingId)
{
    // The pointer is checked when the work starts, as the store may have been destroyed since the
    // closure was made.
    if (!store) co_return std::nullopt;
    if (editingId) {
        auto update = store->updateBankDirectTransaction(*editingId, std::move(movement));
        co_await update;
    } else {
        auto add = store->addBankDirectTransaction(std::move(movement));
        co_await add;
    }
    co_return std::nullopt;
}

// Follows the same pattern as writeMovement(): the id is a copy and the store is checked before
// use.
QCoro::Task<std::optional<QString>> removeMovement(QPointer<PublishingProvider> store, QString id)
{
    if (!store) co_return std::nullopt;
    auto removal = store->deleteBankDirectTransaction(std::move(id));
    co_await removal;
    co_return std::nullopt;
}

// The inverse of partyOf(). The two must change together, or a party passed to the dialog would
// come back as another one.
MovementDialog::PartyKind kindOf(BankStatement::Party party)
{
    switch (party) {
    case BankStatement::Party::Client: return MovementDialog::PartyKind::Client;
    case BankStatement::Party::Supplier: return MovementDialog::PartyKind::Supplier;
    case BankStatement::Party::General: break;
    }
    return MovementDialog::PartyKind::General;
}

// Brings the dialog's choice back to the statement's own type before chooseParty() stores it in
// the state.
BankStatement::Party partyOf(MovementDialog::PartyKind kind)
{
    switch (kind) {
    case MovementDialog::PartyKind::Client: return BankStatement::Party::Client;
    case MovementDialog::PartyKind::Supplier: return BankStatement::Party::Supplier;
    case MovementDialog::PartyKind::General: break;
    }
    return BankStatement::Party::General;
}
} // namespace

// The order of the calls matters: rebuild() uses the filters and figures made by
// addFiltersAndTotals(), and the store's signals are connected before the opening loads start, so
// that no change they announce is missed.
BankTransactionsPage::BankTransactionsPage(PublishingProvider *business, AccountingProvider *accounting,
                                           QWidget *parent)
    : ListScreen(QStringLiteral("حساب البنك"), Variant::Dark, parent), m_store(business), m_accounting(accounting),
      m_model(columns())
{
    setObjectName(QStringLiteral("BankTransactionsPage"));
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد معاملات بنكية مسجلة"));
    addButtons();
    addFiltersAndTotals();
    followStore();
    // Shows the records the store already holds, without waiting for the loads started next.
    rebuild();
    MovementSteps::startOpeningLoads(this, m_store, m_accounting, &PublishingProvider::fetchBankTransactions);
}

// An entry's position is its column number. The actions column is the ninth, so `Actions` has to
// be 8; a column inserted before it shifts that number. The constructor calls this while the model
// is being initialised, so it must not rely on state set up later.
QList<RecordColumn<BankStatementRow>> BankTransactionsPage::columns()
{
    return {
        {.title = QStringLiteral("التاريخ"),
         .display = [](const BankStatementRow &r) { return Filters::dayText(r.date); }},
        {.title = QStringLiteral("نوع العملية"),
         .display = [](const BankStatementRow &r) { return typeLabel(r.referenceType); },
         .color = [](const BankStatementRow &r) -> std::optional<Rgb> {
             return colourOf(typeColour(r.referenceType));
         }},
        {.title = QStringLiteral("العميل أو المورد"),
         .display = [](const BankStatementRow &r) { return partyText(r); },
         .color = [](const BankStatementRow &r) -> std::optional<Rgb> {
             // A general movement gets the info colour here rather than an empty value, so the
             // cell is coloured for each kind of party.
             switch (partyTone(r)) {
             case PartyTone::Supplier: return CellColour::red;
             case PartyTone::Client: return CellColour::green;
             case PartyTone::General: break;
             }
             return Palette::info;
         }},
        {.title = QStringLiteral("الوصف"),
         .display =
             [](const BankStatementRow &r) { return r.debit > 0 ? QStringLiteral("مدين") : QStringLiteral("دائن"); },
         .color = [](const BankStatementRow &r) -> std::optional<Rgb> {
             // A debit above 0 marks money coming in: a row with debit 250 reads "مدين" in green,
             // one with debit 0 reads "دائن" in red. The edit action uses the same test.
             return r.debit > 0 ? CellColour::green : CellColour::red;
         }},
        {.title = QStringLiteral("الحساب"), .display = [](const BankStatementRow &r) { return accountText(r); }},
        {.title = QStringLiteral("البيان"),
         .display = [](const BankStatementRow &r) { return statementText(r); },
         .toolTip = [](const BankStatementRow &r) { return statementText(r); }},
        {.title = QStringLiteral("إيداع"),
         .display = [](const BankStatementRow &r) { return depositText(r); },
         .color = [](const BankStatementRow &) -> std::optional<Rgb> { return CellColour::green; }},
        {.title = QStringLiteral("سحب"),
         .display = [](const BankStatementRow &r) { return withdrawalText(r); },
         .color = [](const BankStatementRow &) -> std::optional<Rgb> { return CellColour::red; }},
        {.title = QStringLiteral("إجراءات")},
    };
}

// Deposit and withdrawal in the bar; edit and delete on each row.
void BankTransactionsPage::addButtons()
{
    using namespace Permissions;
    // Both bar buttons require editBankTransactions and share a refusal label; they differ in the
    // flag passed to the dialog, true for a deposit and false for a withdrawal.
    m_deposit = addButton({.text = QStringLiteral("إيداع / إيراد بنكي"),
                           .icon = QStringLiteral("plus"),
                           .kind = QStringLiteral("info"),
                           .permission = QString::fromLatin1(editBankTransactions),
                           .refusalLabel = QStringLiteral("إضافة معاملة بنكية"),
                           .run = [this] { showBankTransactionDialog(true); },
                           .fill = true});
    m_withdrawal = addButton({.text = QStringLiteral("سحب / مصروف بنكي"),
                              .icon = QStringLiteral("minus"),
                              .kind = QStringLiteral("pink"),
                              .permission = QString::fromLatin1(editBankTransactions),
                              .refusalLabel = QStringLiteral("إضافة معاملة بنكية"),
                              .run = [this] { showBankTransactionDialog(false); },
                              .fill = true});
    // The pencil checks editBankTransaction, a different constant from the editBankTransactions of
    // the bar's buttons, so adding and editing are permitted separately.
    setRowActions(Actions,
                  {
                      {.icon = QStringLiteral("pencil"),
                       .color = Theme::blue,
                       .toolTip = QStringLiteral("تعديل"),
                       .role = ActionRole::Main,
                       .permission = QString::fromLatin1(editBankTransaction),
                       .refusalLabel = QStringLiteral("تعديل"),
                       .run =
                           [this](int row) {
                               // The direction is not asked for again but read from the row: debit
                               // 250 opens the deposit form, debit 0 the withdrawal form.
                               const BankStatementRow r = m_model.record(row);
                               showBankTransactionDialog(r.debit > 0, r);
                           }},
                      {.icon = QStringLiteral("trash-2"),
                       .color = Theme::error,
                       .toolTip = QStringLiteral("حذف"),
                       .role = ActionRole::Delete,
                       .permission = QString::fromLatin1(deleteBankTransaction),
                       .refusalLabel = QStringLiteral("حذف"),
                       .run = [this](int row) { confirmDeleteBankTransaction(m_model.record(row).referenceId); }},
                  });
    // Rows that are not direct movements are locked, since save and delete on this page go through
    // the store's direct transaction calls only.
    setRowLock([this](int row) { return !m_model.record(row).isDirectMovement(); });
}

// The filter card, the footer's totals, and the app bar's refresh and print.
void BankTransactionsPage::addFiltersAndTotals()
{
    m_filters = new TreasuryFilters(filterBar(), this);
    connect(m_filters, &TreasuryFilters::changed, this, &BankTransactionsPage::rebuild);
    m_figures =
        BalanceFooter::add(footer(), QStringLiteral("إجمالي الإيداعات"), QStringLiteral("إجمالي السحوبات"), this);

    m_refresh = addRefreshButton(QStringLiteral("تحديث"));
    m_print = addPrintButton(QStringLiteral("طباعة كشف حساب البنك"));
    // The click only starts a fetch; the table follows through the bankTransactionsChanged
    // connection made in followStore().
    connect(m_refresh, &QToolButton::clicked, this,
            [this] { QuietLoad::reload(m_store, &PublishingProvider::fetchBankTransactions); });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without a
    // holder.
    connect(m_print, &QToolButton::clicked, this, [this] { printBankReport(); });
}

void BankTransactionsPage::followStore()
{
    bindPublishingProvider(m_store);
    connect(m_store, &PublishingProvider::bankTransactionsChanged, this, &BankTransactionsPage::rebuild);
    // Clients and suppliers count too, because they fill the filter boxes and isShown() takes both
    // lists.
    connect(m_store, &PublishingProvider::clientsChanged, this, &BankTransactionsPage::rebuild);
    connect(m_store, &PublishingProvider::suppliersChanged, this, &BankTransactionsPage::rebuild);
}

QComboBox *BankTransactionsPage::clientFilter() const
{
    return m_filters->clientBox();
}

QComboBox *BankTransactionsPage::supplierFilter() const
{
    return m_filters->supplierBox();
}

QComboBox *BankTransactionsPage::currencyFilter() const
{
    return m_filters->currencyBox();
}

Filter BankTransactionsPage::filter() const
{
    return m_filters->state().as<Filter>();
}

void BankTransactionsPage::rebuild()
{
    // The boxes are refilled before the filter is read from them. The currency choices come from
    // all the bank's transactions, not from the shown ones, so choosing one currency does not
    // remove the others from the box.
    m_filters->refill(m_store->clients(), m_store->suppliers(), currencyChoices(m_store->bankTransactions()));
    const Filter f = filter();
    QList<BankStatementRow> shown;
    for (const BankStatementRow &r : m_store->bankTransactions())
        if (isShown(r, f, m_store->clients(), m_store->suppliers())) shown.append(r);
    // The records are set before showTotals(), which adds up the shown rows and would otherwise
    // work on the previous ones.
    m_model.setRecords(std::move(shown));
    showTotals();
}

void BankTransactionsPage::showTotals()
{
    // The bank's figures stay in one label: pounds, or the chosen currency's amounts.
    const Filter f = filter();
    // An unset currency has to count as all currencies in isAllCurrencies(), because the other
    // branch dereferences it without a check.
    const QString label = PartyStatement::isAllCurrencies(f.currency) ? PartyStatement::pounds : *f.currency;
    const Totals t = totals(shownRows(), f.currency);
    m_figures.show({PartyStatement::figure(t.deposits, label)}, {PartyStatement::figure(t.withdrawals, label)},
                   {PartyStatement::figure(t.balance(), label)}, !shownRows().isEmpty());
}

void BankTransactionsPage::clearFilters()
{
    m_filters->clear();
}

// Serves four cases: deposit or withdrawal, new or edited. The dialog is filled first, its signals
// are connected next, and it is opened last; from then on each choice is written to the shared
// state.
void BankTransactionsPage::showBankTransactionDialog(bool deposit, const std::optional<BankStatementRow> &editing)
{
    const QList<Account> offered = expenseAccounts(m_accounting->accounts());
    // Held by a shared pointer because the handlers and a running save() all use it, and a save
    // may still need it after the dialog has deleted itself.
    auto state = std::make_shared<DialogState>(initialState(deposit, editing, Clock::today(), m_store->clients(),
                                                            m_store->suppliers(), offered, m_accounting->accounts()));
    const MovementDialog::Texts texts =
        MovementDialog::textsFor(deposit, editing.has_value(),
                                 editing ? (deposit ? QStringLiteral("تعديل إيداع بنكي")
                                                    : QStringLiteral("تعديل سحب/مصروف بنكي"))
                                         : (deposit ? QStringLiteral("إضافة إيداع بنكي")
                                                    : QStringLiteral("إضافة سحب/مصروف بنكي")),
                                 deposit ? QStringLiteral("info")
                                         : QStringLiteral("pink")); // the colours of the two add buttons
    auto *dialog = new MovementDialog(this, texts, m_store->clients(), m_store->suppliers(), offered);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The fields are filled before any signal is connected, so these calls cannot reach the
    // handlers below, which would overwrite the state or replace a saved statement.
    dialog->setDay(state->day);
    dialog->setPartyKind(kindOf(state->party));
    dialog->choose(state->chosenParty);
    if (state->chosenAccount) {
        // An edited movement may name an account that is not among the offered ones. With a1 and
        // a2 offered and a7 saved, the search fails and a7 is added first, so that there is an
        // entry to choose.
        if (!std::any_of(offered.cbegin(), offered.cend(),
                         [&](const Account &a) { return a.id == state->chosenAccount->id; }))
            dialog->addAccount(*state->chosenAccount);
        dialog->chooseAccount(state->chosenAccount);
    }
    dialog->amountField()->setText(state->amountText);
    dialog->statementField()->setText(state->statement);

    const bool isNew = !editing;
    QPointer<MovementDialog> guard(dialog);
    // The statement is locked for a general withdrawal once an expense account names it.
    const auto lockStatement = [guard, state] {
        // The dialog is deleted on close, while this closure may still be held by a connection to
        // it or by another handler.
        if (!guard) return;
        guard->statementField()->setReadOnly(!state->deposit && state->party == BankStatement::Party::General
                                             && state->chosenAccount);
    };
    // Run once by hand: an edited withdrawal can open with its account already chosen, and no
    // signal would then set the lock.
    lockStatement();
    connect(dialog, &MovementDialog::partyKindChosen, this, [state, lockStatement](MovementDialog::PartyKind kind) {
        // The state changes first, as the lock is worked out from its party and account.
        chooseParty(*state, partyOf(kind));
        lockStatement();
    });
    // A statement filled in from a chosen client, supplier or expense account gives way to the
    // text it replaced when that choice is taken back, unless it was edited since.
    connect(dialog, &MovementDialog::partyChosen, this, [guard, state, isNew](const PublishingClient &p) {
        // The choice is recorded for new and edited movements alike, but the statement is filled
        // in for new ones only, so an edit keeps its saved text.
        state->chosenParty = p;
        if (guard && isNew) guard->fillStatement(partyPhrase(state->deposit, state->party, p.companyName));
    });
    connect(dialog, &MovementDialog::partyCleared, this, [guard, state] {
        state->chosenParty.reset();
        if (guard) guard->restoreStatement();
    });
    connect(dialog, &MovementDialog::accountChosen, this, [guard, state, lockStatement](const Account &a) {
        // Unlike a party, an account fills the statement in an edit too. The lock comes last, once
        // the state holds the account.
        state->chosenAccount = a;
        if (guard) guard->fillStatement(a.name);
        lockStatement();
    });
    connect(dialog, &MovementDialog::accountCleared, this, [guard, state, lockStatement] {
        state->chosenAccount.reset();
        if (guard) guard->restoreStatement();
        lockStatement();
    });
    // The id is copied out because `editing` is a reference that need not outlive this call, while
    // the save runs later.
    std::optional<QString> editingId;
    if (editing) editingId = editing->referenceId;
    connect(dialog, &MovementDialog::saveRequested, this,
            [this, guard, state, editingId] { save(guard, state, editingId); });
    m_dialog = dialog;
    // open() returns at once; what follows is driven by the signals connected above.
    dialog->open();
}

QCoro::Task<void> BankTransactionsPage::save(QPointer<MovementDialog> dialog, std::shared_ptr<DialogState> state,
                                             std::optional<QString> editingId)
{
    // The null test must come first, as checkAmount() is called on the dialog. A refused amount
    // leaves the dialog open for correction.
    if (!dialog || !dialog->checkAmount()) co_return;
    // Amount, statement and day are read from the fields only now; the party and account have been
    // kept up to date in the state by the handlers.
    state->amountText = dialog->amountField()->text();
    state->statement = dialog->statementField()->text();
    state->day = dialog->day();
    const std::optional<Movement> movement = movementOf(*state, dialog->pendingSave().timeOfDay(Clock::now().time()));
    if (!movement) co_return; // an amount that is not above 0 saves nothing
    // A new record's id is the prefix plus the dialog's pending id, so "42" gives "bank_42". An
    // edit leaves this field empty and passes its id separately to writeMovement().
    const BankDirectTransaction toSend{.accountId = movement->accountId,
                                       .accountIdentity = movement->accountIdentity,
                                       .amount = movement->amount,
                                       .clientId = movement->clientId,
                                       .date = movement->date,
                                       .isRevenue = movement->isRevenue,
                                       .statement = movement->statement,
                                       .id = editingId ? QString()
                                                       : QStringLiteral("bank_") + dialog->pendingSave().id()};
    QPointer<PublishingProvider> store(m_store);
    // The closure copies its values on each call instead of moving them out, so running it again
    // would send the same movement with the same id.
    ActionRunner::Work work = [store, toSend, editingId] { return writeMovement(store, toSend, editingId); };
    const QString saved =
        editingId ? QStringLiteral("تم تعديل المعاملة بنجاح") : QStringLiteral("تم حفظ المعاملة بنجاح");
    co_await MovementSteps::saveFromDialog(this, dialog, saved, std::move(work));
}

// The id is taken by value because the coroutine goes on after the row record it came from is
// gone.
QCoro::Task<void> BankTransactionsPage::confirmDeleteBankTransaction(QString id)
{
    // Without an id there is nothing to delete, so the question is not asked either.
    if (id.isEmpty()) co_return;
    QPointer<PublishingProvider> store(m_store);
    ActionRunner::Work work = [store, id] { return removeMovement(store, id); };
    // The row is looked up by id on each call, since a rebuild can reorder the table in the
    // meantime: a movement clicked at row 3 is found at row 4 if one was inserted above it. The
    // result is -1 once it is no longer shown.
    std::function<int()> rowOf = [this, id] {
        for (int i = 0; i < m_model.records().size(); ++i)
            if (m_model.record(i).referenceId == id) return i;
        return -1;
    };
    co_await MovementSteps::confirmDelete(this, QStringLiteral("هل أنت متأكد من حذف هذه المعاملة البنكية؟"),
                                          std::move(rowOf), std::move(work));
}

QCoro::Task<void> BankTransactionsPage::printBankReport()
{
    // The report's rows are chosen from the store's full list by passesForPrint(), not taken from
    // the table, so what is printed is decided there.
    const Filter f = filter();
    QList<BankStatementRow> printed;
    for (const BankStatementRow &r : m_store->bankTransactions())
        if (passesForPrint(r, f, m_store->clients(), m_store->suppliers())) printed.append(r);
    if (printed.isEmpty()) {
        SnackBar::show(this, QStringLiteral("لا توجد معاملات للطباعة"), SnackBar::Kind::Info);
        co_return;
    }
    // These sums take no currency, unlike the footer's totals, which follow the chosen one.
    const Totals sums = poundTotals(printed);
    const std::optional<QString> client = TreasuryFilters::nameOf(m_store->clients(), f.clientId);
    const std::optional<QString> supplier = TreasuryFilters::nameOf(m_store->suppliers(), f.supplierId);
    const std::optional<QDate> start = f.period.from;
    const std::optional<QDate> end = f.period.to;
    // The store's own balance is passed on as it is; it is not worked out from the printed rows.
    const double balance = m_store->bankBalance();
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    // Everything the report needs is captured by copy, so a store change during printing does not
    // alter it. The captures live in the closure and not in the coroutine's frame, so the closure
    // must be kept until the work ends.
    ActionRunner::Work work = [client, end, start, supplier, printed, balance,
                               sums]() -> QCoro::Task<std::optional<QString>> {
        // Mind the argument order: the end date goes before the start, and withdrawals before
        // deposits. Each pair shares a type, so a swap would compile unnoticed.
        const QByteArray bytes =
            co_await StatementReports::generateBankReport(client, end, start, supplier, printed, balance,
                                                          sums.withdrawals, sums.deposits);
        co_await PrintService::instance().printPdf(bytes, QStringLiteral("bank_statement"));
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
