/*
 * Describes the purchase invoice screen as data for the shared DocumentKindPage.
 * purchaseInvoices() fills a DocumentKind with the provider's member functions, the columns, the
 * texts and the callbacks, and the constructor hands it to the base class, so no behaviour is
 * written here beyond those small callbacks. New invoices, details and the report are passed on to
 * PurchaseEditors, DocumentDetails and ListReports.
 */
#include "screens/purchases/purchase_invoice_page.h"

#include "screens/documents/document_columns.h"
#include "screens/documents/document_details.h"
#include "screens/purchases/purchase_editors.h"
#include "services/reports/list_reports.h"

namespace {
using Invoice = PublishingPurchaseInvoice;

DocumentKind<Invoice> purchaseInvoices(PurchaseInvoicePage *page, PublishingProvider *store)
{
    // The columns stand in the order of PurchaseInvoicePage::Column, so a column added or moved
    // here needs the same change in that enum. The report callback leaves its filter argument
    // unused and passes on the list it is given.
    return {
        .objectName = QStringLiteral("PurchaseInvoicePage"),
        .title = QStringLiteral("فاتورة مشتريات"),
        .partyLabel = QStringLiteral("المورد"),
        .emptyText = QStringLiteral("لا توجد فواتير مشتريات مسجلة في هذه الفلاتر"),
        .list = &PublishingProvider::purchaseInvoices,
        .changed = &PublishingProvider::purchaseInvoicesChanged,
        .reload = &PublishingProvider::fetchPurchaseInvoices,
        .remove = &PublishingProvider::deletePurchaseInvoice,
        .columns =
            {
                DocumentColumns::numberColumn<Invoice>(QStringLiteral("رقم الفاتورة"),
                                                       [](const Invoice &i) { return i.number; }),
                DocumentColumns::dayColumn<Invoice>(),
                {.title = QStringLiteral("المورد"),
                 .display = [](const Invoice &i) { return DocumentLists::partyText(i.partyName); }},
                {.title = QStringLiteral("عدد الكتب"),
                 .display = [](const Invoice &i) { return QString::number(i.items.size()); }},
                {.title = QStringLiteral("الصافي"),
                 .display = [](const Invoice &i) { return DocumentLists::invoiceNet(i.netTotal); }},
                {.title = QStringLiteral("إجراءات")},
            },
        .addText = QStringLiteral("فاتورة مشتريات جديدة"),
        .add = [page, store] { PurchaseEditors::showNewInvoiceDialog(page, store); },
        .documentTitle = QStringLiteral("فاتورة مشتريات"),
        .excelParty = QStringLiteral("اسم المورد"),
        .printJob = QStringLiteral("purchase_invoice_"),
        .pdfFile = QStringLiteral("invoice_"), // as the sales invoice's, not "purchase_invoice_"
        .details = [](QWidget *context, const Invoice &i) { DocumentDetails::showPurchaseInvoiceDetails(context, i); },
        .deleteRefusal = QStringLiteral("حذف فواتير المشتريات"),
        .deleteQuestion =
            [](const Invoice &i) {
                // The second line of the question warns that the invoice's quantities will be
                // taken out of the stock.
                return QStringLiteral("هل أنت متأكد من حذف فاتورة مشتريات رقم #") + QString::number(i.number)
                       + QStringLiteral("؟\nسيتم خصم الكميات من المخزن.");
            },
        .reportJob = QStringLiteral("purchase_report"),
        .report = [](QList<Invoice> all,
                     DocumentLists::Filter) { return ListReports::generatePublishingPurchaseReport(all); },
    };
}
} // namespace

// The page is not yet constructed when purchaseInvoices() receives this; the pointer is just kept
// in the add callback there and must not be used earlier. No user provider is given to the base.
PurchaseInvoicePage::PurchaseInvoicePage(PublishingProvider *business, QWidget *parent)
    : DocumentKindPage(purchaseInvoices(this, business), business, nullptr, parent)
{}
