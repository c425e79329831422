#pragma once
// The PDFs of single documents: the A4 commercial document (sales and purchase invoices,
// quotations, returns), the 80 mm sales receipt and the packing list. Each takes records a
// screen has already loaded and answers the bytes of one new PDF; none reads the server or
// writes a file.
#include "services/pdf/pdf_document.h"
#include "services/reports/report_blocks.h"

#include "domain/printed_document.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QString>
#include <optional>

namespace DocumentPdfs {

// The A4 document: header with the title and number, party, payment kind and day; the
// lines; total, discount and net; the net in words; the document footer on every page.
// Titles and party captions as the screens pass them ("فاتورة مبيعات", "اسم العميل" ...).
QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingSalesInvoice document,
                                                     QList<PublishingSaleItem> lines, QString title,
                                                     std::optional<QString> buyerName = std::nullopt,
                                                     std::optional<QString> buyerPhone = std::nullopt);
QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingQuotation document,
                                                     QList<PublishingQuotationItem> lines, QString title);
QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingSalesReturn document,
                                                     QList<PublishingReturnItem> lines, QString title);
QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingPurchaseInvoice document,
                                                     QList<PublishingPurchaseItem> lines, QString title);
QCoro::Task<QByteArray> generatePublishingInvoicePdf(QString partyCaption, PublishingPurchaseReturn document,
                                                     QList<PublishingPurchaseReturnItem> lines, QString title);
// The same from a document already in its printed form, its header included.
QByteArray buildCommercialDocumentPdf(const PrintedDocument::Document &document);
// The receipt of a sales invoice already in its printed form, its buyer included.
QByteArray buildReceiptPdf(const PrintedDocument::Document &invoice);
// The payment kind a document prints: "آجلة", "نقدية خزينة", "نقدية بنك"; none for a quotation.
template <typename Record>
QString getPaymentType(const Record &document)
{
    return PrintedDocument::paymentKindOf(document);
}
// The header block of the A4 document: the company's name and logo over the document's
// title and number, party and buyer, payment kind and day.
struct InvoiceHeader
{
    ReportBlocks::Identity company;
    PrintedDocument::Header document;
};
Pdf::ElementPtr buildPublishingInvoiceHeader(const Pdf::Font &regular, const Pdf::Font &bold,
                                             const InvoiceHeader &header);
// The footer of one page of the A4 document and the packing list: the contact lines each in
// its size and weight, the product mark and the page counter.
Pdf::ElementPtr buildPublishingInvoiceFooter(const Pdf::Context &context, const Pdf::Font &regular,
                                             const Pdf::Font &bold, const ReportBlocks::FooterLines &lines,
                                             const std::optional<QImage> &productMark);

// The 80 mm receipt of a sales invoice: one page 227 pt wide, as tall as its content and
// at least 600 pt (a roll has no fixed length, so a long invoice is never cut).
QCoro::Task<QByteArray> generatePublishingInvoiceReceiptPdf(std::optional<QString> buyerName,
                                                            std::optional<QString> buyerPhone,
                                                            PublishingSalesInvoice invoice,
                                                            QList<PublishingSaleItem> lines);

// The packing list with the optional columns its config chooses, signatures at the end.
QCoro::Task<QByteArray> generatePackingListPdf(QList<PublishingBook> catalogue, PackingList packingList);

} // namespace DocumentPdfs
