#include "screens/parties/party_statement_page.h"

#include "domain/list_filters.h"
#include "platform/print/print_service.h"
#include "providers/publishing_provider.h"
#include "services/reports/statement_reports.h"
#include "widgets/kit/choice_boxes.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/print_progress.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace PartyStatement;

namespace {
using Fetch = QCoro::Task<void> (PublishingProvider::*)();

bool isClients(Side side)
{
    return side == Side::Clients;
}

// A fetch started from the screen runs on unawaited; its failure stays with the store.
void fetchQuietly(QPointer<PublishingProvider> store, Fetch what)
{
    QuietLoad::reload(store, what);
}

// What the statement's last reference holds is freed on a pool thread: a statement of a large
// office is 120,000 rows and as many names.
template <typename T>
void releaseAside(T value)
{
    QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { value = T(); });
}

QLabel *card(QHBoxLayout *footer, const QString &caption, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("summaryCard"));
    auto *layout = new QVBoxLayout(box);
    auto *title = new QLabel(caption, box);
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("role", "onDark");
    auto *value = new QLabel(box);
    value->setAlignment(Qt::AlignCenter);
    QFont font = Theme::scaled(value->font(), 1.3);
    font.setBold(true);
    value->setFont(font);
    layout->addWidget(title);
    layout->addWidget(value);
    footer->addWidget(box, 1);
    return value;
}
} // namespace

// One build's result; what was not asked for stays empty.
struct PartyStatementPage::Built
{
    std::optional<Statement> statement;
    PartyNames names;
    std::optional<QSet<QString>> bankPaid;
    std::optional<QStringList> currencies;
};

PartyStatementPage::Built PartyStatementPage::statementOf(Side side, const QList<PublishingTransaction> &movements,
                                                          const QList<PublishingClient> &parties, const Filter &filter)
{
    Built built;
    built.names = partyNames(parties);
    built.statement = statement(side, buildRows(side, movements, parties, filter), built.names);
    return built;
}

PartyStatementPage::PartyStatementPage(Side side, PublishingProvider *business, QWidget *parent)
    : ListScreen(isClients(side) ? QStringLiteral("حسابات العملاء") : QStringLiteral("حسابات الموردين"),
                 Variant::Standard, parent),
      m_side(side), m_store(business), m_model(columns(side))
{
    setObjectName(isClients(side) ? QStringLiteral("PublishingClientTreasuryPage")
                                  : QStringLiteral("PublishingSupplierAccountsPage"));
    setModel(&m_model);
    setEmptyText(isClients(side) ? QStringLiteral("لا توجد عمليات مسجلة")
                                 : QStringLiteral("لا توجد عمليات لهذه الفترة"));
    buildFilters();
    buildTotalsAndButtons();
    followStore();
    openWithFreshLists();
}

QList<RecordColumn<Row>> PartyStatementPage::columns(Side side)
{
    return {
        {.title = QStringLiteral("التاريخ"), .display = [](const Row &r) { return Filters::dayText(r.date); }},
        {.title = isClients(side) ? QStringLiteral("العميل") : QStringLiteral("المورد"),
         .display = [this](const Row &r) { return partyName(r.clientId, m_partyNames); }},
        {.title = QStringLiteral("النوع"),
         .display = [](const Row &r) { return r.type; },
         .color = [](const Row &r) -> std::optional<Rgb> {
             switch (typeTone(r.type)) {
             case Tone::Green: return CellColour::green;
             case Tone::Red: return CellColour::red;
             case Tone::Neutral: break;
             }
             return Palette::black;
         }},
        {.title = QStringLiteral("المبلغ"),
         .display =
             [this](const Row &r) {
                 const QString amount = figure(r.amount, currencyOf(r.currencyName));
                 const QString box = cashBox(r, m_bankPaid);
                 return box.isEmpty() ? amount : amount + QLatin1Char('\n') + box;
             },
         // The cash box under the amount: blue for the bank, orange for the house treasury.
         .secondLine = [this](const Row &r) -> std::optional<Rgb> {
             const QString box = cashBox(r, m_bankPaid);
             if (box.isEmpty()) return std::nullopt;
             return box == QStringLiteral("(بنك)") ? CellColour::blue : CellColour::orange;
         },
         .bold = true},
    };
}

void PartyStatementPage::buildFilters()
{
    FilterBar *bar = filterBar();
    if (isClients(m_side)) {
        // The client screen's controls carry their words inside: a hint in the party menu
        // until one is chosen, the day boxes' names until a day is picked, no caption beside.
        m_partyChoice = bar->addChoice(QString(), {}, QStringLiteral("عرض جميع العملاء"));
        partyBox()->setAccessibleName(QStringLiteral("تصفية حسب العميل"));
        partyBox()->setPlaceholderText(QStringLiteral("تصفية حسب العميل"));
        partyBox()->setCurrentIndex(-1);
        bar->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"), {.clearButton = false});
        m_currencyChoice = bar->addChoice(QString(), {}, allCurrencies);
        currencyBox()->setAccessibleName(QStringLiteral("العملة"));
    } else {
        m_partyChoice = bar->addChoice(QStringLiteral("تصفية حسب المورد"), {}, QStringLiteral("جميع الموردين"));
        bar->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"),
                          {.emptyText = QStringLiteral("اختر"),
                           .format = QStringLiteral("yyyy-MM-dd"),
                           .clearButton = false,
                           .opensOnToday = true});
        m_currencyChoice = bar->addChoice(QStringLiteral("العملة"), {}, allCurrencies);
    }
    bar->fromField()->setMaximumDate(QDate(2100, 1, 1));
    bar->toField()->setMaximumDate(QDate(2100, 1, 1));
    m_clear = bar->addClearButton(QStringLiteral("مسح الفلاتر"));
    connect(m_clear, &QToolButton::clicked, this, &PartyStatementPage::clearFilters);
    connect(bar, &FilterBar::choiceChanged, this, &PartyStatementPage::rebuild);
    connect(bar, &FilterBar::datesChanged, this, &PartyStatementPage::rebuild);
}

// The debit, credit and balance cards, then the app bar's print and refresh.
void PartyStatementPage::buildTotalsAndButtons()
{
    QHBoxLayout *cards = footer();
    m_debit = card(cards, QStringLiteral("مدين"), this);
    m_credit = card(cards, QStringLiteral("دائن"), this);
    m_balance = card(cards, QStringLiteral("الرصيد"), this);

    // The two screens order their app-bar buttons differently.
    if (isClients(m_side)) {
        m_refresh = addRefreshButton(QStringLiteral("تحديث البيانات"));
        m_print = addPrintButton(QString());
    } else {
        m_print = addPrintButton(QString());
        m_refresh = addRefreshButton(QStringLiteral("تحديث البيانات"));
    }
    connect(m_print, &QToolButton::clicked, this, [this] { printStatement(); });
    connect(m_refresh, &QToolButton::clicked, this, &PartyStatementPage::refresh);
}

void PartyStatementPage::followStore()
{
    bindPublishingProvider(m_store);
    // The rows come from the movements and the parties alone; the documents give only the
    // currency choices (the client side) and the cash rows' box, so a document list applied
    // leaves the rows as they are.
    connect(m_store, &PublishingProvider::clientTransactionsChanged, this,
            [this] { startBuild({.rows = true, .currencies = true}); });
    connect(m_store, isClients(m_side) ? &PublishingProvider::clientsChanged : &PublishingProvider::suppliersChanged,
            this, [this] {
                fillParties();
                startBuild({.rows = true});
            });
    // The invoices give the cash rows' box: the marks are read again. The client side's
    // currency menu also offers every document's currency (the rows are built again only when
    // the chosen currency went with them); the supplier side's comes from the movements alone.
    const bool documentCurrencies = isClients(m_side);
    connect(m_store,
            isClients(m_side) ? &PublishingProvider::salesInvoicesChanged
                              : &PublishingProvider::purchaseInvoicesChanged,
            this, [this, documentCurrencies] { startBuild({.bankMarks = true, .currencies = documentCurrencies}); });
    if (documentCurrencies)
        for (auto list : {&PublishingProvider::salesReturnsChanged, &PublishingProvider::purchaseInvoicesChanged,
                          &PublishingProvider::purchaseReturnsChanged})
            connect(m_store, list, this, [this] { startBuild({.currencies = true}); });
    // A document, treasury or bank movement saved elsewhere while the statement is open puts a
    // movement on the party's account on the server: read the movements again.
    for (auto list : {&PublishingProvider::salesInvoicesChanged, &PublishingProvider::salesReturnsChanged,
                      &PublishingProvider::purchaseInvoicesChanged, &PublishingProvider::purchaseReturnsChanged,
                      &PublishingProvider::houseTransactionsChanged, &PublishingProvider::bankTransactionsChanged})
        connect(m_store, list, this, &PartyStatementPage::followMovements);
}

void PartyStatementPage::openWithFreshLists()
{
    fillParties();
    showClearButton();
    // The spinner stands in the table's place until the first rows are built, and there is
    // nothing to print before them.
    setListLoading(true);
    m_print->setEnabled(false);
    startBuild({.rows = true, .bankMarks = true, .currencies = true});
    // A document saved while no statement was open leaves the store's movements behind the
    // server's: read them again on opening.
    followMovements();
    // The cash tag needs the invoices: load them once when the store has none.
    QPointer<PublishingProvider> store(m_store);
    if (isClients(m_side) && m_store->salesInvoices().isEmpty()) fetchQuietly(store, &PublishingProvider::fetchSales);
    if (!isClients(m_side) && m_store->purchaseInvoices().isEmpty())
        fetchQuietly(store, &PublishingProvider::fetchPurchaseInvoices);
}

const QList<PublishingClient> &PartyStatementPage::parties() const
{
    return isClients(m_side) ? m_store->clients() : m_store->suppliers();
}

QComboBox *PartyStatementPage::partyBox() const
{
    return const_cast<PartyStatementPage *>(this)->filterBar()->choiceBox(m_partyChoice);
}

QComboBox *PartyStatementPage::currencyBox() const
{
    return const_cast<PartyStatementPage *>(this)->filterBar()->choiceBox(m_currencyChoice);
}

void PartyStatementPage::fillParties()
{
    // The entries carry the party ids; a chosen party that is gone leaves "all" chosen, and
    // the client menu keeps showing its hint until a party is chosen.
    QComboBox *box = partyBox();
    const bool hinted = box->currentIndex() < 0;
    const QString current = box->currentIndex() > 0 ? box->currentData().toString() : QString();
    ChoiceBoxes::Keyed entries;
    std::optional<QString> chosen;
    for (const PublishingClient &p : parties()) {
        entries.append({p.companyName, p.id});
        if (!current.isEmpty() && p.id == current) chosen = p.id;
    }
    ChoiceBoxes::refillKeyed(box, entries, chosen);
    if (hinted) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(-1);
    }
}

bool PartyStatementPage::showCurrencies(const QStringList &choices)
{
    // A chosen currency that is gone leaves "all" chosen, without a signal.
    const QString chosen = currencyBox()->currentText();
    ChoiceBoxes::refillTexts(currencyBox(), choices);
    return currencyBox()->currentText() != chosen;
}

Filter PartyStatementPage::filter() const
{
    FilterBar *bar = const_cast<PartyStatementPage *>(this)->filterBar();
    Filter f;
    const int party = partyBox()->currentIndex();
    if (party > 0) f.partyId = partyBox()->currentData().toString();
    f.period = {bar->fromDay(), bar->toDay()};
    f.currency = bar->choice(m_currencyChoice);
    return f;
}

void PartyStatementPage::rebuild()
{
    // Built from the lists as they stand now, so newer than any build still under way.
    ++m_rowsAsked;
    showClearButton();
    showBuilt(statementOf(m_side, m_store->clientTransactions(), parties(), filter()));
}

void PartyStatementPage::startBuild(Asked asked)
{
    // Over a large office the rows take a few hundred milliseconds, and the marks and the
    // currency menu walk every invoice: all are made on a pool thread from copies of the lists
    // (which share the store's records). Each part is shown only if nothing asked for a newer
    // one meanwhile; a page closed before leaves the result unused.
    const quint64 rowsAsked = asked.rows ? ++m_rowsAsked : 0;
    const quint64 marksAsked = asked.bankMarks ? ++m_bankMarksAsked : 0;
    const quint64 currenciesAsked = asked.currencies ? ++m_currenciesAsked : 0;
    const bool clients = isClients(m_side);
    QList<PublishingTransaction> movements;
    if (asked.rows || asked.currencies) movements = m_store->clientTransactions();
    QList<PublishingClient> partyList;
    Filter f;
    if (asked.rows) {
        partyList = parties();
        f = filter();
        showClearButton();
    }
    // The menu takes what it needs of the documents; the marks take the side's invoices.
    Documents documents;
    if (asked.currencies || (asked.bankMarks && clients)) documents.salesInvoices = m_store->salesInvoices();
    if (asked.currencies || (asked.bankMarks && !clients)) documents.purchaseInvoices = m_store->purchaseInvoices();
    if (asked.currencies) {
        documents.salesReturns = m_store->salesReturns();
        documents.purchaseReturns = m_store->purchaseReturns();
    }

    auto *watcher = new QFutureWatcher<Built>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, rowsAsked, marksAsked, currenciesAsked] {
        watcher->deleteLater();
        Built built = watcher->future().takeResult();
        const bool marksShown = marksAsked != 0 && marksAsked == m_bankMarksAsked;
        if (marksShown) releaseAside(std::exchange(m_bankPaid, std::move(*built.bankPaid)));
        // Rows of a chosen currency that is gone give way to rows of every currency.
        if (currenciesAsked != 0 && currenciesAsked == m_currenciesAsked && showCurrencies(*built.currencies))
            return startBuild({.rows = true});
        if (rowsAsked != 0 && rowsAsked == m_rowsAsked) return showBuilt(std::move(built));
        if (marksShown) showBankMarks();
    });
    watcher->setFuture(QtConcurrent::run([side = m_side, asked, movements = std::move(movements),
                                          partyList = std::move(partyList), f, documents = std::move(documents)] {
        Built built = asked.rows ? statementOf(side, movements, partyList, f) : Built{};
        if (asked.bankMarks)
            built.bankPaid = side == Side::Clients ? bankPaidInvoiceIds(documents.salesInvoices)
                                                   : bankPaidInvoiceIds(documents.purchaseInvoices);
        if (asked.currencies) built.currencies = currencyMenu(side, movements, documents);
        return built;
    }));
}

void PartyStatementPage::showBuilt(Built built)
{
    m_partyNames = std::move(built.names);
    Statement replaced = std::exchange(m_statement, std::move(*built.statement));
    m_model.setRecords(m_statement.rows);
    releaseAside(std::move(replaced));
    if (isListLoading()) {
        setListLoading(false);
        m_print->setEnabled(true);
    }
    showTotals();
}

void PartyStatementPage::showBankMarks()
{
    const int rows = m_model.rowCount();
    if (rows > 0) emit m_model.dataChanged(m_model.index(0, Amount), m_model.index(rows - 1, Amount));
}

void PartyStatementPage::showClearButton()
{
    const Filter f = filter();
    m_clear->setVisible(!isClients(m_side) || !f.period.isOpen() || !isAllCurrencies(f.currency));
}

void PartyStatementPage::showTotals()
{
    const Filter f = filter();
    const QList<CurrencyTotals> &groups = m_statement.byCurrency;
    QStringList debit, credit, balance;
    double net = 0;
    if (groups.size() > 1) {
        // Sums of different currencies mean nothing together: one figure per currency.
        for (const CurrencyTotals &g : groups) {
            debit << figure(g.totals.dueToUs, g.currency);
            credit << figure(g.totals.dueFromUs, g.currency);
            balance << PartyStatement::balanceFigure(m_side, g.totals.balance(), g.currency);
        }
        net = m_statement.totals.balance();
    } else {
        // The totals are in the currency of the rows they add up, whatever the filter says.
        const QString label = totalsCurrency(m_statement.currencies(), f.currency);
        const Totals &t = m_statement.totals;
        debit << figure(t.dueToUs, label);
        credit << figure(t.dueFromUs, label);
        balance << PartyStatement::balanceFigure(m_side, t.balance(), label);
        net = t.balance();
    }
    m_debit->setText(debit.join(QLatin1Char('\n')));
    m_credit->setText(credit.join(QLatin1Char('\n')));
    m_balance->setText(balance.join(QLatin1Char('\n')));
    m_debit->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::success)));
    m_credit->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::error)));
    m_balance->setStyleSheet(net >= 0 ? QStringLiteral("color: %1;").arg(Palette::css(Palette::success))
                                      : QStringLiteral("color: %1;").arg(Palette::css(Palette::error)));
}

void PartyStatementPage::clearFilters()
{
    FilterBar *bar = filterBar();
    {
        const QSignalBlocker blockFrom(bar->fromField()), blockTo(bar->toField());
        const QSignalBlocker blockParty(partyBox()), blockCurrency(currencyBox());
        bar->fromField()->setDay(std::nullopt);
        bar->toField()->setDay(std::nullopt);
        currencyBox()->setCurrentIndex(0);
        // The client screen keeps its chosen client.
        if (!isClients(m_side)) partyBox()->setCurrentIndex(0);
    }
    rebuild();
}

void PartyStatementPage::followMovements()
{
    // The full load reads the movements itself; several changes at once read them once.
    if (m_followPending || m_store->isLoading()) return;
    m_followPending = true;
    QPointer<PartyStatementPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->m_followPending = false;
        if (self->m_store->isLoading()) return;
        fetchQuietly(self->m_store, &PublishingProvider::fetchClientTransactions);
    });
}

void PartyStatementPage::refresh()
{
    QPointer<PublishingProvider> store(m_store);
    QList<Fetch> lists{&PublishingProvider::fetchClientTransactions, &PublishingProvider::fetchClients};
    if (isClients(m_side)) lists << &PublishingProvider::fetchSales << &PublishingProvider::fetchReturns;
    lists << &PublishingProvider::fetchPurchaseInvoices << &PublishingProvider::fetchPurchaseReturns;
    for (Fetch list : lists)
        fetchQuietly(store, list);
}

QCoro::Task<void> PartyStatementPage::printStatement()
{
    const Filter f = filter();
    const Statement shown = m_statement;
    std::optional<QString> party;
    if (f.partyId) party = partyName(*f.partyId, parties());
    const std::optional<QString> currency = isAllCurrencies(f.currency) ? std::nullopt : f.currency;
    const QString job =
        isClients(m_side) ? QStringLiteral("client_treasury_report") : QStringLiteral("supplier_accounts_report");
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [party, currency, shown, job]() -> QCoro::Task<std::optional<QString>> {
        std::function<QCoro::Task<QByteArray>()> make = [party, currency, shown]() {
            return StatementReports::generatePublishingClientTreasuryReport(party, currency, shown);
        };
        const QByteArray bytes = co_await PrintProgress::behindCard(std::move(make));
        co_await PrintService::instance().printPdf(bytes, job);
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
