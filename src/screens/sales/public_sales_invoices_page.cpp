/*
 * Lists the public's sales invoices and shows, prints or exports one of them. loadData asks the
 * page's own PublicSalesStore for the register, whose changed signal fills m_model, and the proxy
 * hides the rows that m_filter refuses. readBar rewrites m_filter from the filter bar and then has
 * the proxy test the rows again. The register holds summary rows, so the details, the print and
 * the PDF first get the full invoice through fetchFullInvoice. The page's coroutines check after a
 * wait that the page still exists before they touch it.
 */
#include "screens/sales/public_sales_invoices_page.h"

#include "domain/document_math.h"
#include "domain/list_filters.h"
#include "domain/money.h"
#include "domain/printed_document.h"
#include "platform/print/print_service.h"
#include "screens/documents/document_details.h"
#include "services/error_text.h"
#include "tables/record_filter_proxy.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/progress_card.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Row = PublicSalesInvoicesPage::Row;

// The total as sent, or "-" when it could not be read (the notice names it).
QString totalText(const Row &r)
{
    return r.unreadable.isEmpty() ? Money::plain(r.total) + QStringLiteral(" ج.م") : QStringLiteral("-");
}

// The first row's figure that could not be read, named in the notice; empty when none.
QString unreadableNotice(const QList<Row> &rows)
{
    for (const Row &r : rows)
        if (const std::optional<FormatException> failure = r.unreadableFigure())
            return QStringLiteral("الفاتورة #") + r.number + QStringLiteral(": ") + errorText(*failure);
    return {};
}

// The customer column is the same fixed text on every row; the buyer's name has a column of its
// own. The last entry has no display, as the constructor puts the row buttons there.
QList<RecordColumn<Row>> registerColumns()
{
    return {
        {.title = QStringLiteral("رقم الفاتورة"),
         .display = [](const Row &r) { return QStringLiteral("#") + r.number; }},
        {.title = QStringLiteral("التاريخ"), .display = [](const Row &r) { return Filters::dayText(r.date); }},
        {.title = QStringLiteral("العميل"), .display = [](const Row &) { return QStringLiteral("عميل نقدى"); }},
        {.title = QStringLiteral("اسم المشترى"), .display = [](const Row &r) { return r.buyerName; }},
        {.title = QStringLiteral("التليفون"), .display = [](const Row &r) { return r.buyerPhone; }},
        {.title = QStringLiteral("إجمالي الفاتورة"), .display = [](const Row &r) { return totalText(r); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

QFrame *line()
{
    auto *f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    return f;
}
} // namespace

PublicSalesInvoicesPage::PublicSalesInvoicesPage(QWidget *parent)
    : ListScreen(QStringLiteral("فواتير الجمهور"), Variant::Standard, parent), m_store(new PublicSalesStore(this)),
      m_model(registerColumns())
{
    // Connected before the loadData at the end of this constructor, so that the rows of the first
    // load reach the model.
    connect(m_store, &PublicSalesStore::changed, this, [this] { m_model.setRecords(m_store->rows()); });
    setObjectName(QStringLiteral("PublicSalesInvoicesPage"));
    setModel(&m_model);
    setEmptyText(QStringLiteral("لا توجد فواتير جمهور في هذه الفلاتر"));
    setEmptyWhenFilteredOut(true);
    FilterBar *bar = filterBar();
    bar->addDateRange(QStringLiteral("من تاريخ"), QStringLiteral("إلى تاريخ"));
    bar->addSearch(QStringLiteral("بحث برقم الفاتورة / اسم المشترى / التليفون"));
    bar->searchField()->installEventFilter(this);
    // The bar's button for the dates serves the whole filter here, hence the new name, the emptied
    // tooltip and the click handler below that clears the search too.
    bar->clearDatesButton()->setObjectName(QStringLiteral("ClearFiltersButton"));
    bar->clearDatesButton()->setToolTip(QString());
    connect(bar, &FilterBar::datesChanged, this, &PublicSalesInvoicesPage::readBar);
    connect(bar, &FilterBar::searchChanged, this, &PublicSalesInvoicesPage::readBar);
    connect(bar->clearDatesButton(), &QToolButton::clicked, this, [bar] { bar->clearSearch(); });
    // The predicate gets a model row and reads m_filter when it is called. The proxy cannot see
    // m_filter change, so a change must be followed by refilter(), as readBar does.
    proxy()->setRowPredicate([this](int row) {
        const Row &r = m_model.record(row);
        return m_filter.passes(r.number, r.date, r.buyerName, r.buyerPhone);
    });
    setRowActions(Actions, {
                               {.icon = QStringLiteral("eye"),
                                .color = Theme::blue,
                                .toolTip = QStringLiteral("عرض التفاصيل"),
                                .role = ActionRole::Main,
                                .run = [this](int row) { showDetails(m_model.record(row)); }},
                               {.icon = QStringLiteral("printer"),
                                .color = Theme::primary,
                                .toolTip = QStringLiteral("طباعة"),
                                .run = [this](int row) { showPrintChoice(row, m_model.record(row)); }},
                               {.icon = QStringLiteral("file-text"),
                                .color = Theme::error,
                                .toolTip = QStringLiteral("تصدير PDF"),
                                .run = [this](int row) { exportPdf(row, m_model.record(row)); }},
                           });
    connect(addRefreshButton(QStringLiteral("تحديث")), &QToolButton::clicked, this, [this] { loadData(); });
    connect(retryButton(), &QPushButton::clicked, this, [this] { loadData(); });
    // The filter is read before loading, so the first rows to arrive are already tested against
    // what the bar shows.
    readBar();
    loadData();
}

void PublicSalesInvoicesPage::setDays(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    FilterBar *bar = filterBar();
    {
        // The signals of both fields are blocked so that the range changes in one step. Going from
        // March to April would otherwise filter once with 1 April as the start and 31 March still
        // as the end, a range with no days.
        const QSignalBlocker a(bar->fromField()), b(bar->toField());
        bar->fromField()->setDay(from);
        bar->toField()->setDay(to);
    }
    readBar();
}

void PublicSalesInvoicesPage::readBar()
{
    FilterBar *bar = filterBar();
    // Spaces around the typed text are dropped, so " 12 " searches for "12".
    m_filter = {bar->fromDay(), bar->toDay(), bar->searchText().trimmed()};
    bar->clearDatesButton()->setVisible(m_filter.isActive());
    proxy()->refilter();
}

QCoro::Task<void> PublicSalesInvoicesPage::loadData()
{
    QPointer<PublicSalesInvoicesPage> self(this);
    setLoading(true);
    setLoadFailure(QString());
    bool failed = false;
    try {
        co_await m_store->load();
    } catch (...) {
        // The failure is only noted here, because the page may have been destroyed during the
        // wait; it is told after the check of self.
        failed = true;
    }
    if (!self) co_return;
    setLoading(false);
    // A failed load comes first; the rows are searched for unreadable figures only after a load
    // that succeeded.
    setLoadFailure(failed ? QStringLiteral("تعذر الاتصال بالسيرفر") : unreadableNotice(m_store->rows()));
}

// Reads one invoice in full by its id. The caller gets nullopt when the read did not finish and
// decides for itself: the print and the PDF then stop, while the details go on.
QCoro::Task<std::optional<PublishingSalesInvoice>> PublicSalesInvoicesPage::fetchFullInvoice(QString id)
{
    // Unread, the details show the register's own figures.
    std::optional<PublishingSalesInvoice> found;
    // found is written by reference into this coroutine's frame, which lives until run has been
    // awaited.
    std::function<QCoro::Task<void>()> load = [id, &found]() -> QCoro::Task<void> {
        found = co_await PublicSalesStore::readInvoice(id);
    };
    co_await QuietLoad::run(std::move(load));
    co_return found;
}

// The row is taken by value: the register may be reloaded during the wait, and a reference into
// the model would then dangle.
QCoro::Task<void> PublicSalesInvoicesPage::showDetails(Row row)
{
    QPointer<PublicSalesInvoicesPage> self(this);
    const QPointer<AppDialog> waitingGuard =
        ProgressCard::open(this, {}, {.objectName = QStringLiteral("WaitingDialog")});
    const std::optional<PublishingSalesInvoice> full = co_await fetchFullInvoice(row.id);
    ProgressCard::close(waitingGuard);
    if (!self) co_return;

    using DocumentDetails::summaryRow;
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("DocumentDetailsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(QStringLiteral("تفاصيل فاتورة رقم #") + row.number);
    QVBoxLayout *rows = dialog->contentLayout();
    const QString pound = QStringLiteral(" ج.م");
    const auto whole = [](double v) { return Money::fixed(v, 0); };
    rows->addWidget(summaryRow(QStringLiteral("اسم المشترى:"), row.buyerName));
    rows->addWidget(summaryRow(QStringLiteral("التليفون:"), row.buyerPhone));
    rows->addWidget(summaryRow(QStringLiteral("التاريخ:"), row.date));
    if (!full) {
        rows->addWidget(line());
        rows->addWidget(summaryRow(QStringLiteral("إجمالي الفاتورة:"), totalText(row), Theme::primary, true));
    } else {
        const PublishingSalesInvoice &inv = *full;
        // Cash is tested first, so the source counts for cash invoices only: a credit invoice
        // whose source is "bank" still reads as credit. A cash invoice with any source other than
        // "bank" reads as plain cash.
        const QString payment = !inv.isCash                                  ? QStringLiteral("آجلة")
                                : inv.paymentSource == QLatin1String("bank") ? QStringLiteral("بنك")
                                                                             : QStringLiteral("نقدية");
        rows->addWidget(summaryRow(QStringLiteral("طريقة الدفع:"), payment));
        rows->addWidget(line());
        // The line's total is shown as stored, not worked out here: 3 copies at 50 with a total of
        // 150 give "3 × 50" beside "150".
        for (const PublishingSaleItem &item : inv.items)
            rows->addWidget(summaryRow(item.bookName + QStringLiteral("\nالعدد: ") + QString::number(item.quantity)
                                           + QStringLiteral(" × ") + whole(item.price) + pound,
                                       whole(item.total) + pound));
        rows->addWidget(line());
        rows->addWidget(summaryRow(QStringLiteral("الإجمالي قبل الخصم:"), whole(inv.total) + pound));
        // The discount comes from the totals before and after it, and its row is left out when
        // screenDiscount gives no value.
        if (const std::optional<double> discount = DocumentMath::screenDiscount(inv.total, inv.netTotal))
            rows->addWidget(summaryRow(QStringLiteral("إجمالي الخصم:"), whole(*discount) + pound, Theme::error));
        rows->addWidget(
            summaryRow(QStringLiteral("الصافي النهائي:"), whole(inv.netTotal) + pound, Theme::primary, true));
        // The currency figures the printed invoice shows.
        if (const PrintedDocument::Totals t = PrintedDocument::totals(inv); t.currencyMode) {
            const QString &c = t.currencyLabel;
            rows->addWidget(line());
            rows->addWidget(summaryRow(QStringLiteral("الإجمالي بـ ") + c + QLatin1Char(':'),
                                       whole(t.total) + QLatin1Char(' ') + c));
            rows->addWidget(summaryRow(QStringLiteral("الصافي بـ ") + c + QLatin1Char(':'),
                                       whole(t.net) + QLatin1Char(' ') + c, QColor(Palette::darkBlue), true));
        }
    }
    QPushButton *close = dialog->addAction(QStringLiteral("إغلاق"));
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, and closing the dialog later deletes it through WA_DeleteOnClose.
    dialog->open();
}

QCoro::Task<void> PublicSalesInvoicesPage::showPrintChoice(int, Row row)
{
    QPointer<PublicSalesInvoicesPage> self(this);
    const std::optional<PublishingSalesInvoice> full = co_await fetchFullInvoice(row.id);
    // Unlike the details, printing has no fallback to the register's figures: without the full
    // invoice there is no choice to show.
    if (!full || !self) co_return;
    co_await DocumentDetails::showPrintChoice(this, *full);
}

QCoro::Task<void> PublicSalesInvoicesPage::exportPdf(int sourceRow, Row row)
{
    QPointer<PublicSalesInvoicesPage> self(this);
    const std::optional<PublishingSalesInvoice> full = co_await fetchFullInvoice(row.id);
    if (!full || !self) co_return;
    const PublishingSalesInvoice invoice = *full;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في التصدير: ")};
    // The work owns a copy of the invoice. The read above is outside it, so the failure prefix
    // covers making and sharing the PDF, not the read.
    ActionRunner::Work work = [invoice]() -> QCoro::Task<std::optional<QString>> {
        const QByteArray bytes = co_await DocumentDetails::salesInvoicePdf(invoice);
        // Invoice 1045 is shared as invoice_1045.pdf.
        co_await PrintService::instance().sharePdf(bytes, QStringLiteral("invoice_%1.pdf").arg(invoice.number));
        co_return std::nullopt;
    };
    co_await runRowWork(sourceRow, std::move(options), std::move(work));
}
