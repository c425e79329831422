#pragma once
// The spreadsheet files of the application: the five import templates and their readers,
// and the exports of one document or packing list. Writers save into the user's Downloads
// folder (Documents when there is none), never over an existing file (a taken name gets
// " (2)", " (3)" ...), and answer the path written, or none when the workbook could not be
// encoded (nothing is written then). Failures to find the folder or to write, read or decode
// a file throw Xlsx::XlsxException.
#include "domain/import_rows.h"
#include "domain/printed_document.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class ExcelService
{
public:
    ExcelService() = delete;

    // ---- exports of one document (right-to-left sheet "Invoice" or "PackingList") ----
    // Heading, the orange title row, one row per line, totals in pounds and, for a currency
    // document, in its currency. Named per kind and number: "sales_invoice_12.xlsx",
    // "quotation_12.xlsx", "sales_return_12.xlsx", "purchase_invoice_12.xlsx",
    // "purchase_return_12.xlsx".
    static QCoro::Task<std::optional<QString>>
    exportSingleInvoiceToExcel(QString partyCaption, PublishingSalesInvoice document, QString title);
    static QCoro::Task<std::optional<QString>> exportSingleInvoiceToExcel(QString partyCaption,
                                                                          PublishingQuotation document, QString title);
    static QCoro::Task<std::optional<QString>>
    exportSingleInvoiceToExcel(QString partyCaption, PublishingSalesReturn document, QString title);
    static QCoro::Task<std::optional<QString>>
    exportSingleInvoiceToExcel(QString partyCaption, PublishingPurchaseInvoice document, QString title);
    static QCoro::Task<std::optional<QString>>
    exportSingleInvoiceToExcel(QString partyCaption, PublishingPurchaseReturn document, QString title);
    // "packing_list_12.xlsx": the lines with their category from the catalogue and parcel.
    static QCoro::Task<std::optional<QString>> exportPackingListToExcel(QList<PublishingBook> catalogue,
                                                                        PackingList packingList);
    // The workbook of a commercial document as bytes (empty when it could not be encoded).
    // Title and party caption come with the document's header.
    static QByteArray encodeDocumentWorkbook(const PrintedDocument::Document &document);
    static QByteArray encodePackingListWorkbook(const QList<PublishingBook> &catalogue, const PackingList &packingList);

    // ---- import templates: one sheet, headers in row 1, plain text cells ----
    // "sales_items_template.xlsx", sheet "SalesItems": book name and quantity, one sample row.
    static QCoro::Task<std::optional<QString>> generateSalesItemsTemplate();
    // "purchase_items_template.xlsx", sheet "PurchaseItems": ten headers, no sample row.
    static QCoro::Task<std::optional<QString>> generatePurchaseItemsTemplate();
    // "book_import_template.xlsx", sheet "BooksTemplate": ten headers and one sample row.
    static QCoro::Task<std::optional<QString>> generateBookTemplate();
    // "clients_import_template.xlsx", sheet "ClientsTemplate": eight headers, one sample row.
    static QCoro::Task<std::optional<QString>> generateClientTemplate();
    // "accounts_template.xlsx", sheet "الحسابات": four headers and the default chart of 25
    // top-level accounts.
    static QCoro::Task<std::optional<QString>> generateAccountsTemplate();

    // ---- import readers: every sheet in the workbook's order, row 1 of each skipped ----
    // Row maps as ImportRows describes them (domain/import_rows.h), read off the interface
    // thread (Xlsx::inBackground).
    static QCoro::Task<QList<QVariantMap>> parseSalesItemsExcel(QString path);
    static QCoro::Task<QList<QVariantMap>> parsePurchaseItemsExcel(QString path);
    static QCoro::Task<QList<QVariantMap>> parseBookExcel(QString path);
    static QCoro::Task<QList<QVariantMap>> parseClientExcel(QString path);
    static QCoro::Task<QList<QVariantMap>> parseAccountsExcel(QString path);

    // The same rows with the sheet's name and the row's own number, for importers that name
    // the row a problem is in (ImportRows::rowLabel). One blocking read of the file.
    static QList<ImportRows::Row> readSalesItemRows(QString path);
    static QList<ImportRows::Row> readPurchaseItemRows(QString path);
    static QList<ImportRows::Row> readBookRows(QString path);
    static QList<ImportRows::Row> readClientRows(QString path);

    // The file names of the templates (in the Downloads folder, before any " (n)").
    static const QString salesItemsTemplateName;
    static const QString purchaseItemsTemplateName;
    static const QString bookTemplateName;
    static const QString clientTemplateName;
    static const QString accountsTemplateName;
};
