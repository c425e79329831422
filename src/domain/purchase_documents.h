#pragma once
// The rules of the purchase editors: the purchase invoice's lines (a catalogue book or a
// book not yet in the catalogue, merged by name), its totals and record, the lines read
// from a purchase-items spreadsheet, and the purchase return's invoice chooser.
//
// Amounts follow the sales rules (DocumentMath): prices rounded half away from zero,
// totals and the net as there. A line needs a whole quantity of at least 1 and a price above
// 0 once rounded (0.4 is refused, 0.5 becomes 1); imported rows pass the same checks.
#include "domain/document_editor_state.h"
#include "domain/import_rows.h"
#include "models/publishing_book_model.h"
#include "models/publishing_purchase_invoice_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace PurchaseDocuments {

using IdMaker = std::function<QString()>;

// What the new-book box holds, as typed.
struct NewBook
{
    QString name;
    QString author;
    QString isbn;
    QString publicationYear;
    QString sellingPrice;
    QString depositNumber;
    QString publisher;
    std::optional<BookCategory> category;
};

// The outcome of the add button.
struct Entry
{
    enum class Outcome {
        Refused, // `message` in red; nothing changes
        Append, // `line` goes at the end
        ConfirmMerge, // ask `message` (title "الكتاب موجود بالفعل"); on yes `line` replaces lineIndex
    };
    Outcome outcome = Outcome::Refused;
    QString message;
    int lineIndex = -1;
    PublishingPurchaseItem line;
};

class InvoiceDraft
{
public:
    const QList<PublishingPurchaseItem> &lines() const { return m_lines; }
    void removeLine(int index);
    void appendLines(const QList<PublishingPurchaseItem> &lines) { m_lines.append(lines); }

    // A line for the selected catalogue book (none: refused).
    Entry prepareCatalogueEntry(const std::optional<PublishingBook> &book, const QString &quantityText,
                                const QString &priceText, const IdMaker &newId) const;
    // A line for a book not yet in the catalogue.
    Entry prepareNewBookEntry(const NewBook &book, const QString &quantityText, const QString &priceText,
                              const IdMaker &newId) const;
    // Applies an Append, or a ConfirmMerge the user accepted.
    void commit(const Entry &entry);

    QString cashDiscountText = QStringLiteral("0");
    QString percentDiscountText = QStringLiteral("0");

    double linesTotal() const; // rounded sum of the line totals
    DocumentMath::NetTotal totals() const;
    std::optional<QString> firstBrokenRule() const;
    // "الإجمالي:", "إجمالي الخصم:" (when above 0), "الصافي النهائي:".
    QList<SummaryRow> summaryRows() const;
    // "التكلفة بعد الخصم: 8.75 ج.م": the price less the percentage as typed.
    QString costHint(const PublishingPurchaseItem &line) const;

    // The invoice under `header` (dated "yyyy-MM-dd HH:mm", the supplier its party).
    PublishingPurchaseInvoice build(const DocumentHeader &header, const DocumentPayment &payment) const;

private:
    Entry prepare(PublishingPurchaseItem line, const QString &quantityText, const QString &priceText) const;

    QList<PublishingPurchaseItem> m_lines;
};

// ---- the purchase-items spreadsheet ----

// Lines from the rows of a purchase-items file, against the store's books and categories:
// a row whose trimmed name equals a book's trimmed name (case counts) is a catalogue line,
// else a new-book line; a row's category name picks the category of that trimmed name,
// else the book's, and the line's category id and name always come from one source.
QList<PublishingPurchaseItem> itemsFromRows(const QList<ImportRows::Row> &rows, const QList<PublishingBook> &books,
                                            const QList<BookCategory> &categories, const IdMaker &newId);
// The first line that breaks the rule of typed lines, as "الورقة "X" - الصف N: " + the
// rule; `items` are itemsFromRows of `rows`, in order.
std::optional<QString> firstBadRow(const QList<ImportRows::Row> &rows, const QList<PublishingPurchaseItem> &items);
// Names of imported lines whose key (trimmed, lower case) repeats an earlier imported line
// or a line of the editor; each name once, as written, in the order met.
QStringList duplicateNames(const QList<PublishingPurchaseItem> &imported,
                           const QList<PublishingPurchaseItem> &existing);

// ---- the purchase return's chooser ----

// "فاتورة #12 - دار النيل (2024-05-01)"; "نقدي" for an invoice without a supplier.
QString invoiceChoiceText(const PublishingPurchaseInvoice &invoice);
// The search text in lower case (not trimmed) found in the invoice number's digits or in
// the supplier's name in lower case; the empty text matches every invoice.
bool invoiceMatches(const PublishingPurchaseInvoice &invoice, const QString &search);

} // namespace PurchaseDocuments
