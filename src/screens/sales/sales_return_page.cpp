/*
 * Describes sales returns to the shared document page through one DocumentKind value and opens the
 * editor for a new one. The base page works from that value, and its add callback leads back to
 * showNewReturnDialog(). That method waits for the next return number and only then builds the
 * editor over the store's invoices.
 */
#include "screens/sales/sales_return_page.h"

#include "domain/clock.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "screens/documents/document_columns.h"
#include "screens/documents/document_details.h"
#include "screens/sales/sales_return_editor.h"
#include "widgets/kit/action_runner.h"
#include "widgets/snack_bar.h"

#include <QPointer>

namespace {
using Return = PublishingSalesReturn;

// The page is still being constructed, so its pointer is only stored in the add callback. Print
// and PDF callbacks, a currency member and reportFiltered are not set, so they keep the defaults
// of DocumentKind. The report callback ignores the filter it is given.
DocumentKind<Return> salesReturns(SalesReturnPage *page)
{
    return {
        .objectName = QStringLiteral("SalesReturnPage"),
        .title = QStringLiteral("مرتجع مبيعات"),
        .partyLabel = QStringLiteral("العميل"),
        .emptyText = QStringLiteral("لا توجد مرتجعات مسجلة في هذه الفلاتر"),
        .list = &PublishingProvider::salesReturns,
        .changed = &PublishingProvider::salesReturnsChanged,
        .reload = &PublishingProvider::fetchReturns,
        .remove = &PublishingProvider::deletePublishingReturn,
        .columns =
            {
                DocumentColumns::numberColumn<Return>(QStringLiteral("رقم المرتجع"),
                                                      [](const Return &r) { return r.number; }),
                {.title = QStringLiteral("رقم الفاتورة الأصلي"),
                 .display = [](const Return &r) { return DocumentLists::originalNumber(r.originalInvoiceNumber); }},
                DocumentColumns::dayColumn<Return>(),
                {.title = QStringLiteral("العميل"),
                 .display = [](const Return &r) { return DocumentLists::partyText(r.partyName); }},
                {.title = QStringLiteral("الصافي"),
                 .display =
                     [](const Return &r) {
                         return DocumentLists::returnNet(r.netTotal, r.currencyName, r.currencyNetTotal);
                     }},
                {.title = QStringLiteral("إجراءات")},
            },
        .addText = QStringLiteral("فاتورة مرتجع جديدة"),
        .addRule = DocumentKind<Return>::AddRule::OnlyWithEditRight,
        .add = [page] { page->showNewReturnDialog(); },
        .documentTitle = QStringLiteral("مرتجع مبيعات"),
        .excelParty = QStringLiteral("العميل"),
        .printJob = QStringLiteral("sales_return_"),
        .pdfFile = QStringLiteral("sales_return_"),
        .details = [](QWidget *context, const Return &r) { DocumentDetails::showSalesReturnDetails(context, r); },
        .deleteRefusal = QStringLiteral("حذف المرتجعات"),
        .deleteQuestion =
            [](const Return &) {
                // The question warns that the stock goes down again, the opposite of what deleting
                // an invoice announces.
                return QStringLiteral("عند حذف المرتجع، سيتم خصم الكميات مرة أخرى من المخزن. هل أنت متأكد؟");
            },
        .reportJob = QStringLiteral("sales_returns_report"),
        .report = [](QList<Return> all,
                     DocumentLists::Filter) { return ListReports::generatePublishingSalesReturnsReport(all); },
    };
}
} // namespace

SalesReturnPage::SalesReturnPage(PublishingProvider *business, UserProvider *users, QWidget *parent)
    : DocumentKindPage(salesReturns(this), business, users, parent)
{}

QCoro::Task<void> SalesReturnPage::showNewReturnDialog()
{
    QPointer<SalesReturnPage> self(this);
    PublishingProvider *store = this->store();
    int number = 0;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في فتح نموذج المرتجع: ")};
    // The work writes into number by reference; the variable lives in this coroutine's frame and
    // so outlasts the awaited run.
    ActionRunner::Work work = [store, &number]() -> QCoro::Task<std::optional<QString>> {
        number = co_await store->getNextReturnNumber();
        co_return std::nullopt;
    };
    // Any outcome but Done ends here, so no editor opens with the initial number 0.
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    // The invoices and the time are read after the wait, so the editor starts from the store's
    // list as it is now and not as it was at the button press.
    auto *editor = new SalesReturnEditor(this, store, number, store->salesInvoices(), Clock::now());
    editor->open();
}
