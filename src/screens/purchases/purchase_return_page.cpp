/*
 * Describes the purchase return screen as data for the shared DocumentKindPage, in the same way as
 * the purchase invoice screen. purchaseReturns() joins the provider's list, change signal, reload
 * and delete functions with columns, texts and callbacks, and the constructor passes the result to
 * the base together with the user provider.
 */
#include "screens/purchases/purchase_return_page.h"

#include "screens/documents/document_columns.h"
#include "screens/documents/document_details.h"
#include "screens/purchases/purchase_editors.h"
#include "services/reports/list_reports.h"

namespace {
using Return = PublishingPurchaseReturn;

DocumentKind<Return> purchaseReturns(PurchaseReturnPage *page, PublishingProvider *store)
{
    // The columns stand in the order of PurchaseReturnPage::Column, which has the original
    // invoice's number between the return's own number and the date. The report callback ignores
    // its filter argument.
    return {
        .objectName = QStringLiteral("PurchaseReturnPage"),
        .title = QStringLiteral("مرتجع مشتريات"),
        .partyLabel = QStringLiteral("المورد"),
        .emptyText = QStringLiteral("لا توجد مرتجعات مشتريات مسجلة في هذه الفلاتر"),
        .list = &PublishingProvider::purchaseReturns,
        .changed = &PublishingProvider::purchaseReturnsChanged,
        .reload = &PublishingProvider::fetchPurchaseReturns,
        .remove = &PublishingProvider::deletePurchaseReturn,
        .columns =
            {
                DocumentColumns::numberColumn<Return>(QStringLiteral("رقم المرتجع"),
                                                      [](const Return &r) { return r.number; }),
                {.title = QStringLiteral("رقم الفاتورة الأصلي"),
                 .display = [](const Return &r) { return DocumentLists::originalNumber(r.originalInvoiceNumber); }},
                DocumentColumns::dayColumn<Return>(),
                {.title = QStringLiteral("المورد"),
                 .display = [](const Return &r) { return DocumentLists::partyText(r.partyName); }},
                {.title = QStringLiteral("الصافي"),
                 .display =
                     [](const Return &r) {
                         // Besides the net total, the cell's text gets the currency's name and the
                         // net in that currency, so all three have to be passed on together.
                         return DocumentLists::returnNet(r.netTotal, r.currencyName, r.currencyNetTotal);
                     }},
                {.title = QStringLiteral("إجراءات")},
            },
        .addText = QStringLiteral("فاتورة مرتجع مشتريات جديدة"),
        .addRule = DocumentKind<Return>::AddRule::OnlyWithEditRight,
        .add = [page, store] { PurchaseEditors::showNewReturnDialog(page, store); },
        .documentTitle = QStringLiteral("مرتجع مشتريات"),
        .excelParty = QStringLiteral("المورد"),
        .printJob = QStringLiteral("purchase_return_"),
        .pdfFile = QStringLiteral("purchase_return_"),
        .details = [](QWidget *context, const Return &r) { DocumentDetails::showPurchaseReturnDetails(context, r); },
        .deleteRefusal = QStringLiteral("حذف مرتجع المشتريات"),
        .deleteQuestion =
            [](const Return &) {
                // The stock moves the opposite way from deleting a purchase invoice: the returned
                // copies are added again. The text is the same for each return, hence the unnamed
                // argument.
                return QStringLiteral("عند حذف المرتجع، سيتم إعادة الكميات إلى المخزن. هل أنت متأكد؟");
            },
        .deleteSuccess = QStringLiteral("تم حذف المرتجع بنجاح"),
        .reportJob = QStringLiteral("purchase_returns_report"),
        .report = [](QList<Return> all,
                     DocumentLists::Filter) { return ListReports::generatePublishingPurchaseReturnsReport(all); },
    };
}
} // namespace

// The kind asks for AddRule::OnlyWithEditRight, and this page gives the base its user provider
// too. As the base is not constructed yet, purchaseReturns() may store the page pointer but not
// use it.
PurchaseReturnPage::PurchaseReturnPage(PublishingProvider *business, UserProvider *users, QWidget *parent)
    : DocumentKindPage(purchaseReturns(this, business), business, users, parent)
{}
