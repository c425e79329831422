#include "screens/treasury/house_treasury_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/clock.h"
#include "domain/money.h"
#include "domain/party_statement.h"
#include "domain/permission_catalogue.h"
#include "platform/print/print_service.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "screens/treasury/treasury_parts.h"
#include "services/pdf/pdf_service.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

using namespace HouseTreasury;

namespace {
constexpr Rgb green = rgb(0x2E, 0x7D, 0x32);
constexpr Rgb red = rgb(0xC6, 0x28, 0x28);
constexpr Rgb blue = rgb(0x19, 0x76, 0xD2);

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

QCoro::Task<std::optional<QString>> removeMovement(QPointer<PublishingProvider> store, QString id)
{
    if (!store) co_return std::nullopt;
    auto removal = store->deleteHouseTransaction(std::move(id));
    co_await removal;
    co_return std::nullopt;
}
} // namespace

HouseTreasuryPage::HouseTreasuryPage(QWidget *parent)
    : ListScreen(QStringLiteral("الخزينة الرئيسية"), Variant::Dark, parent),
      m_store(MyApp::instance()->publishingProvider()),
      m_accounting(MyApp::instance()->accountingProvider()),
      m_model({
          {.title = QStringLiteral("التاريخ"), .display = [](const HouseTransaction &m) {
               const qsizetype blank = m.date.indexOf(QLatin1Char(' '));
               return blank < 0 ? m.date : m.date.left(blank);
           }},
          {.title = QStringLiteral("نوع العملية"), .display = [](const HouseTransaction &m) { return typeLabel(m); },
           .color = [](const HouseTransaction &m) -> std::optional<Rgb> { return isIncome(m) ? green : red; }},
          {.title = QStringLiteral("العميل أو المورد"),
           .display = [this](const HouseTransaction &m) {
               return partyText(m, partyKind(m, m_store->clients(), m_store->suppliers()));
           },
           .color = [this](const HouseTransaction &m) -> std::optional<Rgb> {
               switch (partyKind(m, m_store->clients(), m_store->suppliers())) {
               case PartyKind::Client: return green;
               case PartyKind::Supplier: return red;
               case PartyKind::General: break;
               }
               return blue;
           }},
          {.title = QStringLiteral("الوصف"),
           .display = [](const HouseTransaction &m) { return debitOf(m) > 0 ? QStringLiteral("مدين") : QStringLiteral("دائن"); },
           .color = [](const HouseTransaction &m) -> std::optional<Rgb> { return debitOf(m) > 0 ? green : red; }},
          {.title = QStringLiteral("البيان"), .display = [](const HouseTransaction &m) { return statementText(m); },
           .toolTip = [](const HouseTransaction &m) { return statementText(m); }},
          {.title = QStringLiteral("إيداع"),
           .display = [](const HouseTransaction &m) {
               return debitOf(m) > 0 ? Money::fixed(debitOf(m), 0) : QStringLiteral("-");
           },
           .color = [](const HouseTransaction &) -> std::optional<Rgb> { return green; }},
          {.title = QStringLiteral("سحب"),
           .display = [](const HouseTransaction &m) {
               return creditOf(m) > 0 ? Money::fixed(creditOf(m), 0) : QStringLiteral("-");
           },
           .color = [](const HouseTransaction &) -> std::optional<Rgb> { return red; }},
          {.title = QStringLiteral("إجراءات")},
      })
{
    setObjectName(QStringLiteral("HouseTreasuryPage"));
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد معاملات في الخزينة"));

    using namespace Permissions;
    m_income = addButton({.text = QStringLiteral("إيراد خزينة"), .icon = QStringLiteral("plus"),
                          .kind = QStringLiteral("success"), .permission = QString::fromLatin1(editHouseTransactions),
                          .refusalLabel = QStringLiteral("إضافة معاملة خزينة"),
                          .run = [this] { showTreasuryTransactionDialog(true); }});
    m_expense = addButton({.text = QStringLiteral("مصروف خزينة"), .icon = QStringLiteral("minus"),
                           .kind = QStringLiteral("danger"), .permission = QString::fromLatin1(editHouseTransactions),
                           .refusalLabel = QStringLiteral("إضافة معاملة خزينة"),
                           .run = [this] { showTreasuryTransactionDialog(false); }});
    setRowActions(Actions, {
        {.icon = QStringLiteral("pencil"), .color = Theme::blue, .toolTip = QStringLiteral("تعديل"),
         .role = ActionRole::Main, .permission = QString::fromLatin1(editHouseTransaction),
         .refusalLabel = QStringLiteral("تعديل"),
         .run = [this](int row) {
             const HouseTransaction m = m_model.record(row);
             showTreasuryTransactionDialog(isIncome(m), m);
         }},
        {.icon = QStringLiteral("trash-2"), .color = Theme::error, .toolTip = QStringLiteral("حذف"),
         .role = ActionRole::Delete, .permission = QString::fromLatin1(deleteHouseTransaction),
         .refusalLabel = QStringLiteral("حذف"),
         .run = [this](int row) { confirmDeleteTreasuryTransaction(m_model.record(row)); }},
    });
    setRowLock([this](int row) { return isLocked(m_model.record(row)); });

    FilterBar *bar = filterBar();
    bar->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"));
    m_clientChoice = bar->addChoice(QStringLiteral("فلتر عميل"), {}, QStringLiteral("كل العملاء"));
    m_supplierChoice = bar->addChoice(QStringLiteral("فلتر مورد"), {}, QStringLiteral("كل الموردين"));
    m_currencyChoice = bar->addChoice(QStringLiteral("العملة"), {}, PartyStatement::allCurrencies);
    m_clear = addButton({.text = QStringLiteral("مسح الفلاتر"), .icon = QStringLiteral("x"), .kind = QStringLiteral("danger"),
                         .run = [this] { clearFilters(); }});
    connect(bar, &FilterBar::datesChanged, this, &HouseTreasuryPage::rebuild);
    connect(bar, &FilterBar::choiceChanged, this, [this](int index) {
        // One party filter at a time: choosing a client drops the supplier and back.
        if (index == m_clientChoice) {
            const QSignalBlocker block(supplierFilter());
            supplierFilter()->setCurrentIndex(0);
        } else if (index == m_supplierChoice) {
            const QSignalBlocker block(clientFilter());
            clientFilter()->setCurrentIndex(0);
        }
        rebuild();
    });

    QHBoxLayout *totals = footer();
    m_incomeFigure = TreasuryParts::totalItem(totals, QStringLiteral("إجمالي الإيرادات"), QStringLiteral("#43A047"), false, this);
    m_expenseFigure = TreasuryParts::totalItem(totals, QStringLiteral("إجمالي المصاريف"), QStringLiteral("#E53935"), false, this);
    m_balanceFigure = TreasuryParts::totalItem(totals, QStringLiteral("الرصيد الحالي"), QStringLiteral("#42A5F5"), true, this);
    m_totals = m_incomeFigure->parentWidget()->parentWidget();

    m_refresh = addRefreshButton(QStringLiteral("تحديث"));
    m_print = addPrintButton(QStringLiteral("طباعة كشف حساب الخزينة"));
    QPointer<PublishingProvider> store(m_store);
    connect(m_refresh, &QToolButton::clicked, this, [store] {
        TreasuryParts::runQuietly([store]() -> QCoro::Task<void> {
            if (store) co_await store->fetchHouseTransactions();
        });
    });
    connect(m_print, &QToolButton::clicked, this, [this] { printTreasuryReport(); });

    bindPublishingProvider();
    connect(m_store, &PublishingProvider::houseTransactionsChanged, this, &HouseTreasuryPage::rebuild);
    connect(m_store, &PublishingProvider::clientsChanged, this, &HouseTreasuryPage::rebuild);
    connect(m_store, &PublishingProvider::suppliersChanged, this, &HouseTreasuryPage::rebuild);

    rebuild();
    QPointer<AccountingProvider> accounting(m_accounting);
    QTimer::singleShot(0, this, [store, accounting] {
        TreasuryParts::runQuietly([store]() -> QCoro::Task<void> {
            if (store) co_await store->fetchHouseTransactions();
        });
        TreasuryParts::runQuietly([store]() -> QCoro::Task<void> {
            if (store) co_await store->fetchClients();
        });
        TreasuryParts::runQuietly([accounting]() -> QCoro::Task<void> {
            if (accounting) co_await accounting->loadData();
        });
    });
}

QComboBox *HouseTreasuryPage::clientFilter() const
{
    return const_cast<HouseTreasuryPage *>(this)->filterBar()->choiceBox(m_clientChoice);
}

QComboBox *HouseTreasuryPage::supplierFilter() const
{
    return const_cast<HouseTreasuryPage *>(this)->filterBar()->choiceBox(m_supplierChoice);
}

QComboBox *HouseTreasuryPage::currencyFilter() const
{
    return const_cast<HouseTreasuryPage *>(this)->filterBar()->choiceBox(m_currencyChoice);
}

Filter HouseTreasuryPage::filter() const
{
    FilterBar *bar = const_cast<HouseTreasuryPage *>(this)->filterBar();
    Filter f;
    f.period = {bar->fromDay(), bar->toDay()};
    if (clientFilter()->currentIndex() > 0) f.clientId = m_clientIds.value(clientFilter()->currentIndex() - 1);
    if (supplierFilter()->currentIndex() > 0) f.supplierId = m_supplierIds.value(supplierFilter()->currentIndex() - 1);
    f.currency = bar->choice(m_currencyChoice);
    return f;
}

void HouseTreasuryPage::rebuild()
{
    TreasuryParts::fillParties(clientFilter(), m_store->clients(), m_clientIds);
    TreasuryParts::fillParties(supplierFilter(), m_store->suppliers(), m_supplierIds);
    TreasuryParts::fillChoices(currencyFilter(), currencyChoices(m_store->houseTransactions()));
    const Filter f = filter();
    QList<HouseTransaction> shown;
    for (const HouseTransaction &m : m_store->houseTransactions())
        if (isShown(m, f, m_store->clients(), m_store->suppliers())) shown.append(m);
    m_model.setRecords(std::move(shown));
    showTotals();
    m_clear->setVisible(!f.period.isOpen() || f.clientId || f.supplierId || !PartyStatement::isAllCurrencies(f.currency));
}

void HouseTreasuryPage::showTotals()
{
    const Filter f = filter();
    const QList<Totals> groups = totalsByCurrency(shownMovements());
    QStringList income, expenses, balance;
    for (const Totals &g : groups) {
        // With one currency the label is the chosen one (pounds for all), as the rows show.
        const QString label = groups.size() > 1 ? g.currency
                                                : (PartyStatement::isAllCurrencies(f.currency) ? PartyStatement::pounds
                                                                                               : *f.currency);
        income << PartyStatement::figure(g.income, label);
        expenses << PartyStatement::figure(g.expenses, label);
        balance << PartyStatement::figure(g.balance(), label);
    }
    m_incomeFigure->setText(income.join(QLatin1Char('\n')));
    m_expenseFigure->setText(expenses.join(QLatin1Char('\n')));
    m_balanceFigure->setText(balance.join(QLatin1Char('\n')));
    m_totals->setVisible(!shownMovements().isEmpty());
}

void HouseTreasuryPage::clearFilters()
{
    FilterBar *bar = filterBar();
    {
        const QSignalBlocker a(bar->fromField()), b(bar->toField()), c(clientFilter()), d(supplierFilter()),
            e(currencyFilter());
        bar->fromField()->setDay(std::nullopt);
        bar->toField()->setDay(std::nullopt);
        clientFilter()->setCurrentIndex(0);
        supplierFilter()->setCurrentIndex(0);
        currencyFilter()->setCurrentIndex(0);
    }
    rebuild();
}

void HouseTreasuryPage::showTreasuryTransactionDialog(bool income, const std::optional<HouseTransaction> &editing)
{
    QDate day = Clock::today();
    if (editing) {
        day = Filters::dayOf(editing->date);
        if (!day.isValid()) return; // a movement without a readable day cannot be edited
    }
    QList<Account> accounts;
    for (const Account &a : m_accounting->accounts())
        if (a.type == AccountType::expense) accounts.append(a);
    MovementDialog::Texts texts{
        .title = editing ? (income ? QStringLiteral("تعديل إيراد خزينة") : QStringLiteral("تعديل مصروف خزينة"))
                         : (income ? QStringLiteral("إضافة إيراد خزينة") : QStringLiteral("إضافة مصروف خزينة")),
        .fromClient = income ? QStringLiteral("من عميل") : QStringLiteral("إلى عميل"),
        .fromSupplier = income ? QStringLiteral("من مورد") : QStringLiteral("إلى مورد"),
        .clientMenu = income ? QStringLiteral("اختر العميل (من عميل)") : QStringLiteral("اختر العميل (إلى عميل)"),
        .supplierMenu = income ? QStringLiteral("اختر المورد (من مورد)") : QStringLiteral("اختر المورد (إلى مورد)"),
        .saveText = editing ? QStringLiteral("حفظ التعديلات") : QStringLiteral("حفظ"),
        .saveKind = income ? QStringLiteral("success") : QStringLiteral("danger"),
        .withAccounts = !income,
    };
    auto *dialog = new MovementDialog(this, texts, m_store->clients(), m_store->suppliers(), accounts);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDay(day);
    if (editing) {
        QString amount = Money::plain(editing->amount, 6);
        if (!amount.contains(QLatin1Char('.'))) amount += QStringLiteral(".0");
        dialog->amountField()->setText(amount);
        dialog->statementField()->setText(editing->description);
        if (editing->clientId && !editing->clientId->isEmpty()) {
            const QString id = *editing->clientId;
            const auto has = [&](const QList<PublishingClient> &list) {
                return std::any_of(list.cbegin(), list.cend(), [&](const PublishingClient &p) { return p.id == id; });
            };
            for (const auto &[list, kind] : {std::pair{&m_store->clients(), MovementDialog::PartyKind::Client},
                                             std::pair{&m_store->suppliers(), MovementDialog::PartyKind::Supplier}}) {
                if (!has(*list)) continue;
                dialog->setPartyKind(kind);
                for (const PublishingClient &p : *list)
                    if (p.id == id) dialog->choose(p);
                break;
            }
        }
    }
    const bool isNew = !editing;
    QPointer<MovementDialog> guard(dialog);
    connect(dialog, &MovementDialog::partyChosen, this, [guard, income, isNew](const PublishingClient &p) {
        if (!guard || !isNew) return;
        const bool supplier = guard->partyKind() == MovementDialog::PartyKind::Supplier;
        guard->statementField()->setText(partyPhrase(income, supplier, p.companyName));
    });
    connect(dialog, &MovementDialog::saveRequested, this, [this, guard, income, editing] { save(guard, income, editing); });
    m_dialog = dialog;
    dialog->open();
}

QCoro::Task<void> HouseTreasuryPage::save(QPointer<MovementDialog> dialog, bool income,
                                          std::optional<HouseTransaction> editing)
{
    if (!dialog) co_return;
    const std::optional<PublishingClient> party = dialog->chosenParty();
    const std::optional<Account> account = dialog->chosenAccount();
    Draft draft{.income = income, .amountText = dialog->amountField()->text(), .statement = dialog->statementField()->text(),
                .day = dialog->day()};
    if (account) draft.accountId = account->id;
    if (party) {
        draft.partyId = party->id;
        draft.partyName = party->companyName;
    }
    const std::optional<HouseTransaction> movement =
        movementOf(draft, Clock::now().time(), QUuid::createUuid().toString(QUuid::WithoutBraces), editing);
    if (!movement) co_return; // an amount that is not above 0 saves nothing
    if (editing && editing->id.isEmpty()) {
        dialog->accept();
        co_return;
    }
    QPointer<PublishingProvider> store(m_store);
    const bool isEdit = editing.has_value();
    const HouseTransaction toSend = *movement;
    ActionRunner::Options options{.triggers = {dialog->saveButton(), dialog->cancelButton()},
                                  .successText = isEdit ? QString() : QStringLiteral("تم حفظ المعاملة بنجاح"),
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    ActionRunner::Work work = [store, toSend, isEdit] { return writeMovement(store, toSend, isEdit); };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome == ActionRunner::Outcome::Done && dialog) dialog->accept();
}

QCoro::Task<void> HouseTreasuryPage::confirmDeleteTreasuryTransaction(HouseTransaction movement)
{
    if (movement.id.isEmpty()) co_return;
    QPointer<HouseTreasuryPage> self(this);
    const bool confirmed = co_await ConfirmDialog::ask(this, QStringLiteral("تأكيد الحذف"),
                                                       QStringLiteral("هل أنت متأكد من حذف هذه المعاملة؟"),
                                                       QStringLiteral("حذف"), QStringLiteral("إلغاء"));
    if (!confirmed || !self) co_return;
    const int row = int(m_model.records().indexOf(movement));
    if (row < 0) co_return;
    QPointer<PublishingProvider> store(m_store);
    const QString id = movement.id;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    ActionRunner::Work work = [store, id] { return removeMovement(store, id); };
    co_await runRowWork(row, std::move(options), std::move(work));
}

QCoro::Task<void> HouseTreasuryPage::printTreasuryReport()
{
    const Filter f = filter();
    QList<HouseTransaction> printed;
    for (const HouseTransaction &m : m_store->houseTransactions())
        if (passesForPrint(m, f, m_store->clients(), m_store->suppliers())) printed.append(m);
    if (printed.isEmpty()) {
        SnackBar::show(this, QStringLiteral("لا توجد معاملات للطباعة"), SnackBar::Kind::Info);
        co_return;
    }
    const auto nameIn = [](const QList<PublishingClient> &list, const std::optional<QString> &id) -> std::optional<QString> {
        if (!id) return std::nullopt;
        for (const PublishingClient &p : list)
            if (p.id == *id) return p.companyName;
        return std::nullopt;
    };
    const std::optional<QString> client = nameIn(m_store->clients(), f.clientId);
    const std::optional<QString> supplier = nameIn(m_store->suppliers(), f.supplierId);
    const std::optional<QDate> start = f.period.from;
    const std::optional<QDate> end = f.period.to;
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [client, end, start, supplier, printed]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes =
            co_await PdfService::generatePublishingHouseTreasuryReport(client, end, start, supplier, printed);
        co_await PrintService::instance().printPdf(bytes, QStringLiteral("house_treasury_report"));
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
