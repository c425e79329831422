#pragma once
// Building the sales-side records from an editor's state, turning a quotation into a sales
// invoice, and matching the rows of a sales-items spreadsheet against the catalogue.
#include "domain/document_editor_state.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_quotation_model.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

namespace SalesDocuments {

using IdMaker = std::function<QString()>;

// "yyyy-MM-dd HH:mm": the chosen day with the hour and minute of the moment of saving.
QString documentDate(QDate day, QTime savedAt);

// The header of a new sales-side document: the chosen client is its party, none for a sale
// without one.
DocumentHeader clientHeader(const QString &id, int number, const QString &date,
                            const std::optional<PublishingClient> &client);

struct SaleHeader
{
    DocumentHeader document; // dated documentDate(...)
    DocumentPayment payment;
    std::optional<DocumentBuyer> walkIn; // a walk-in sale's buyer, trimmed on save
};
// The invoice of a sales editor. With the currency option on every line carries its
// converted price and total, and the factors are stored as they were used (0 → 1).
PublishingSalesInvoice salesInvoice(const DocumentEditorState &state, const SaleHeader &header);

struct QuotationHeader
{
    DocumentHeader document; // dated "yyyy-MM-dd"
    int isConverted = 0;
};
// The quotation of a quotation editor. `newLineId` gives each line a fresh id (a new
// quotation); without it the lines keep theirs (an edited one).
PublishingQuotation quotation(const DocumentEditorState &state, const QuotationHeader &header,
                              const IdMaker &newLineId = {});
// The editor lines of a stored quotation (editing it).
QList<EditorLine> quotationLines(const PublishingQuotation &quotation);

// ---- quotation → invoice ----

// The id of the invoice a quotation becomes: derived from the quotation's id, so that a
// conversion run again after a failure finds the invoice it already saved.
QString convertedInvoiceId(const QString &quotationId);
// The invoice, amounts copied from the quotation unchanged; dated `day` ("yyyy-MM-dd"). A
// line without a cost takes its book's cost from `books`, as a line typed in the invoice
// editor does, so that the invoice posts its cost of goods.
PublishingSalesInvoice invoiceFromQuotation(const PublishingQuotation &quotation, int invoiceNumber, QDate day,
                                            bool isCash, const QString &paymentSource, const IdMaker &newLineId,
                                            const QList<PublishingBook> &books = {});
// The word of the success message: "آجلة", "نقدية (بنك)" or "نقدية (خزينة)".
QString paymentWord(bool isCash, const QString &paymentSource);

// ---- sales-items spreadsheet ----

struct SalesItemsRow
{
    QString sheet; // the sheet's name
    int row = 0; // its row number as the spreadsheet shows it
    QString bookName;
    int quantity = 1;
};

struct SalesExcelImportResult
{
    QList<PublishingSaleItem> items; // one per row whose book was found, in row order
    QStringList missingBookNames; // trimmed, each once, in the order first met
};

// Matches each row's trimmed name exactly against the books' trimmed names (first book
// wins); the line is priced at the book's price rounded, total rounded, with its cost.
SalesExcelImportResult matchSalesRows(const QList<SalesItemsRow> &rows, const QList<PublishingBook> &books,
                                      const IdMaker &newId);

// The names of imported lines whose key (trimmed, lower case) repeats an earlier imported
// line or a line already in the editor; each once, in the order first met.
QStringList duplicateBookNames(const QList<PublishingSaleItem> &imported, const QList<EditorLine> &existing);

// The first row that breaks a rule of typed lines (quantity at least 1, price not below 0,
// and for a sale the stock), as "الورقة "X" - الصف N: " + the rule; none when all pass.
std::optional<QString> firstBadImportRow(const QList<SalesItemsRow> &rows, const QList<PublishingBook> &books,
                                         bool checkStock);

// Import lines as editor lines (a quotation's carry no cost).
QList<EditorLine> editorLines(const QList<PublishingSaleItem> &items, bool keepCost);

// A quotation's lines after an import: `held` and then each imported book it does not hold
// yet (nor took from an earlier row), under a new id and without cost.
QList<EditorLine> quotationLinesAfterImport(const QList<EditorLine> &held, const QList<PublishingSaleItem> &imported,
                                            const IdMaker &newId);

// The client a walk-in sale is booked to: the first named exactly "عميل نقدى"; none when
// there is no such client.
std::optional<int> walkInClientIndex(const QList<PublishingClient> &clients);

} // namespace SalesDocuments
