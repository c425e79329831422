#include "screens/accounting/journal_entries_page.h"

#include "app/my_app.h"
#include "app/navigator.h"
#include "app/theme.h"
#include "domain/accounting_rules.h"
#include "domain/journal_rules.h"
#include "domain/money.h"
#include "domain/permission_catalogue.h"
#include "platform/print/print_service.h"
#include "providers/accounting_provider.h"
#include "screens/accounting/add_journal_entry_page.h"
#include "services/error_text.h"
#include "services/pdf/pdf_service.h"
#include "tables/record_filter_proxy.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/snack_bar.h"

#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {

QString amountCell(double amount)
{
    return amount > 0 ? Money::fixed(amount, 2) : QString();
}
} // namespace

JournalEntriesPage::JournalEntriesPage(QWidget *parent)
    : ListScreen(QStringLiteral("دفتر اليومية العامة"), Variant::Standard, parent),
      m_store(MyApp::instance()->accountingProvider()),
      m_model(journalColumns(this))
{
    setObjectName(QStringLiteral("JournalEntriesPage"));
    AccountingUi::useBackButton(this);
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد قيود مسجلة"));
    table()->setWordWrap(true);
    table()->verticalHeader()->setDefaultSectionSize(52); // room for a memo line

    const QString editKey = QString::fromLatin1(Permissions::editJournalEntry);
    setRowActions(Actions, {
        {.icon = QStringLiteral("pencil"), .color = Theme::blue, .toolTip = QStringLiteral("تعديل"),
         .role = ActionRole::Main, .permission = editKey, .refusalLabel = QStringLiteral("تعديل قيد"),
         .run = [this](int row) { editEntry(row); },
         .shown = [this](int row) {
             const Line &l = m_model.record(row);
             return l.line <= 0 && AccountingRules::isEditableEntry(m_entries.at(l.entry));
         }},
        {.icon = QStringLiteral("trash-2"), .color = Theme::error, .toolTip = QStringLiteral("حذف"),
         .role = ActionRole::Delete, .permission = editKey, .refusalLabel = QStringLiteral("حذف قيد"),
         .run = [this](int row) { confirmDelete(row); },
         .shown = [this](int row) {
             const Line &l = m_model.record(row);
             return l.line <= 0 && AccountingRules::isManualEntry(m_entries.at(l.entry));
         }},
    });

    m_filters = filterBar();
    m_filters->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"));
    connect(filterBar(), &FilterBar::datesChanged, this, &JournalEntriesPage::rangeChanged);
    proxy()->setRowPredicate([this](int row) {
        return isInDateRange(m_entries.at(m_model.record(row).entry).date);
    });
    m_showAll = addButton({.text = QStringLiteral("إظهار الكل"), .icon = QStringLiteral("x"), .kind = QStringLiteral("danger"),
                           .run = [this] { setRange(std::nullopt, std::nullopt); }});
    m_showAll->hide();

    m_print = addPrintButton(QStringLiteral("طباعة دفتر اليومية"));
    connect(m_print, &QToolButton::clicked, this, [this] { printJournal(); });

    QPointer<AccountingProvider> store = m_store;
    bindStore(store.data(), [store] { return store && store->isLoading(); },
              [store] { return store && store->error() ? QStringLiteral("خطأ: ") + *store->error() : QString(); },
              [store] {
                  if (store) store->loadData();
              });
    connect(store, &AccountingProvider::changed, this, &JournalEntriesPage::showJournal);
    showJournal();
    QTimer::singleShot(0, this, [store] {
        if (store) store->loadData();
    });
}

QList<RecordColumn<JournalEntriesPage::Line>> JournalEntriesPage::journalColumns(const JournalEntriesPage *page)
{
    const auto entryOf = [page](const Line &l) -> const JournalEntry & { return page->m_entries.at(l.entry); };
    const auto lineOf = [page](const Line &l) -> std::optional<JournalItem> {
        if (l.line < 0) return std::nullopt;
        return page->m_entries.at(l.entry).items.at(l.line);
    };
    const auto first = [](const Line &l) { return l.line <= 0; };
    return {
        {.title = QStringLiteral("التاريخ"),
         .display = [=](const Line &l) { return first(l) ? JournalRules::dayOf(entryOf(l).date) : QString(); }},
        {.title = QStringLiteral("المرجع"),
         .display = [=](const Line &l) {
             return first(l) ? QStringLiteral("المرجع: ") + entryOf(l).referenceId.value_or(QStringLiteral("بدون"))
                             : QString();
         }},
        {.title = QStringLiteral("البيان"),
         .display = [=](const Line &l) { return first(l) ? QStringLiteral("البيان: ") + entryOf(l).description : QString(); }},
        {.title = QStringLiteral("الحساب"),
         .display = [=](const Line &l) {
             const std::optional<JournalItem> item = lineOf(l);
             return item ? JournalRules::lineAccountText(page->m_accounts, *item) : QString();
         }},
        {.title = QStringLiteral("مدين"),
         .display = [=](const Line &l) { return lineOf(l) ? amountCell(lineOf(l)->debit) : QString(); },
         .color = [](const Line &) { return std::optional<Rgb>(CellColour::green); }},
        {.title = QStringLiteral("دائن"),
         .display = [=](const Line &l) { return lineOf(l) ? amountCell(lineOf(l)->credit) : QString(); },
         .color = [](const Line &) { return std::optional<Rgb>(CellColour::red); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

void JournalEntriesPage::showJournal()
{
    if (!m_store || m_store->isLoading()) return;
    m_entries = m_store->journalEntries();
    m_accounts = m_store->accounts();
    QList<Line> lines;
    for (int e = 0; e < m_entries.size(); ++e) {
        const int count = int(m_entries.at(e).items.size());
        if (count == 0) lines.append(Line{e, -1});
        for (int i = 0; i < count; ++i) lines.append(Line{e, i});
    }
    m_model.setRecords(lines);
    rangeChanged();
}

std::optional<QDate> JournalEntriesPage::fromDate() const
{
    return m_filters->fromDay();
}

std::optional<QDate> JournalEntriesPage::toDate() const
{
    return m_filters->toDay();
}

void JournalEntriesPage::setRange(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    {
        const QSignalBlocker blockFrom(filterBar()->fromField()), blockTo(filterBar()->toField());
        filterBar()->fromField()->setDay(from);
        filterBar()->toField()->setDay(to);
    }
    rangeChanged();
}

void JournalEntriesPage::rangeChanged()
{
    proxy()->refilter();
    const bool bounded = fromDate() || toDate();
    const bool none = proxy()->rowCount() == 0;
    m_showAll->setVisible(bounded && none);
    // A range that leaves nothing says so, as an empty journal does.
    if (auto *stack = qobject_cast<QStackedWidget *>(emptyLabel()->parentWidget()))
        stack->setCurrentWidget(none ? static_cast<QWidget *>(emptyLabel()) : table());
    filterBar()->clearDatesButton()->setVisible(bounded);
}

bool JournalEntriesPage::isInDateRange(const QString &dateText) const
{
    return JournalRules::isInDateRange(dateText, fromDate(), toDate());
}

QList<JournalEntry> JournalEntriesPage::visibleEntries() const
{
    if (!m_store) return {};
    return JournalRules::entriesInRange(m_store->journalEntries(), fromDate(), toDate());
}

const JournalEntry &JournalEntriesPage::entryOfRow(int sourceRow) const
{
    return m_entries.at(m_model.record(sourceRow).entry);
}

int JournalEntriesPage::rowOfEntry(const QString &entryId) const
{
    for (int row = 0; row < proxy()->rowCount(); ++row) {
        const int source = proxy()->sourceRow(row);
        if (entryOfRow(source).id == entryId) return row;
    }
    return -1;
}

void JournalEntriesPage::editEntry(int sourceRow)
{
    if (Navigator *nav = Navigator::of(this)) nav->push(new AddJournalEntryPage(entryOfRow(sourceRow)));
}

QCoro::Task<void> JournalEntriesPage::confirmDelete(int sourceRow)
{
    QPointer<JournalEntriesPage> self(this);
    const QString id = entryOfRow(sourceRow).id;
    if (id == m_busyDelete) co_return; // already being deleted
    const bool confirmed = co_await ConfirmDialog::ask(
        this, QStringLiteral("حذف قيد"),
        QStringLiteral("هل أنت متأكد من حذف هذا القيد؟ التغيير سيؤثر على ميزان المراجعة وكافة التقارير."),
        QStringLiteral("حذف"), QStringLiteral("إلغاء"));
    if (!confirmed || !self) co_return;
    int row = -1;
    for (int r = 0; r < m_model.rowCount(); ++r)
        if (entryOfRow(r).id == id) { row = r; break; }
    if (row < 0) co_return; // reloaded without it meanwhile
    QPointer<AccountingProvider> store(m_store);
    m_busyDelete = id;
    QString failure;
    try {
        if (store) co_await store->deleteJournalEntry(id);
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    m_busyDelete.clear();
    if (!failure.isEmpty())
        SnackBar::error(this, QStringLiteral("خطأ في الحذف: ") + failure);
}

QCoro::Task<void> JournalEntriesPage::printJournal()
{
    const QList<JournalEntry> entries = visibleEntries();
    if (entries.isEmpty()) {
        SnackBar::show(this, QStringLiteral("لا توجد قيود في الفترة المحددة للطباعة"), SnackBar::Kind::Warning);
        co_return;
    }
    QPointer<JournalEntriesPage> self(this);
    const QList<Account> accounts = m_store ? m_store->accounts() : QList<Account>();
    const std::optional<QDate> from = fromDate(), to = toDate();
    m_print->setEnabled(false);
    QString failure;
    try {
        const QByteArray bytes = co_await PdfService::generateJournalPdf(accounts, to, entries, from);
        co_await PrintService::instance().printPdf(bytes, QStringLiteral("journal_entries"));
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self) co_return;
    m_print->setEnabled(true);
    if (!failure.isEmpty())
        SnackBar::error(this, QStringLiteral("خطأ في طباعة التقرير: ") + failure);
}
