/*
 * Builds the records and lines of sales invoices and quotations: from an editor's state, from a
 * quotation being converted to an invoice, and from rows of an imported sheet. The functions keep
 * no state; new line identifiers come from a maker the caller passes. For imported rows,
 * matchSalesRows yields items and unmatched names, firstBadImportRow judges the same rows, and
 * editorLines or quotationLinesAfterImport turns the items into editor lines. Header, amounts and
 * payment are base parts of a record, each filled by its own assignment.
 */
#include "domain/sales_documents.h"

#include <QHash>
#include <QSet>
#include <QUuid>

using DocumentMath::roundHalfAway;

namespace SalesDocuments {

namespace {
// The editor's currency block when its currency option is on.
std::optional<DocumentFields::DocumentCurrency> editorCurrency(const DocumentEditorState &state, double net)
{
    // None leaves amountsOf to the defaults given beside it, which differ for an invoice and a
    // quotation.
    if (!state.currencyOn) return std::nullopt;
    return DocumentFields::DocumentCurrency{state.currencyName, state.multiplier(), state.divisor(),
                                            state.converted(net)};
}

// Without a currency a sales invoice holds the factors 1 and a currency net of 0, as its
// reader reads them when absent; a quotation holds none of the three.
constexpr DocumentFields::AmountsDefaults invoiceWithoutCurrency{.factorsOne = true, .currencyNetZero = true};
constexpr DocumentFields::AmountsDefaults quotationWithoutCurrency{};
} // namespace

QString documentDate(QDate day, QTime savedAt)
{
    // Seconds are dropped: a save at 14:05:59 gives 14:05. The year-first format also makes these
    // dates sort correctly as text.
    return QDateTime(day, QTime(savedAt.hour(), savedAt.minute())).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

DocumentHeader clientHeader(const QString &id, int number, const QString &date,
                            const std::optional<PublishingClient> &client)
{
    DocumentHeader header{id, number, date, std::nullopt, std::nullopt};
    if (client) {
        header.partyId = client->id;
        header.partyName = client->companyName;
    }
    return header;
}

PublishingSalesInvoice salesInvoice(const DocumentEditorState &state, const SaleHeader &header)
{
    const DocumentMath::NetTotal t = state.totals();
    PublishingSalesInvoice invoice;
    static_cast<DocumentHeader &>(invoice) = header.document;
    // The invoice keeps the discounts rounded, as its net was worked out.
    static_cast<DocumentAmounts &>(invoice) =
        DocumentFields::amountsOf({t.total, t.net, t.cashDiscount, t.percentDiscount}, editorCurrency(state, t.net),
                                  invoiceWithoutCurrency);
    static_cast<DocumentPayment &>(invoice) = header.payment;
    if (header.walkIn) {
        invoice.buyerName = header.walkIn->buyerName.value_or(QString()).trimmed();
        invoice.buyerPhone = header.walkIn->buyerPhone.value_or(QString()).trimmed();
    }
    for (const EditorLine &l : state.lines()) {
        PublishingSaleItem item{l.id, l.bookId, l.bookName, l.quantity, l.price, l.total, {}, {}, l.cost};
        if (state.currencyOn) {
            item.currencyPrice = state.converted(l.price);
            // Converted from the pound total, not from the converted price times the quantity, so
            // any rounding in the unit price is not multiplied.
            item.currencyTotal = state.converted(l.total);
        }
        invoice.items.append(item);
    }
    return invoice;
}

PublishingQuotation quotation(const DocumentEditorState &state, const QuotationHeader &header, const IdMaker &newLineId)
{
    const DocumentMath::NetTotal t = state.totals();
    PublishingQuotation q;
    static_cast<DocumentHeader &>(q) = header.document;
    // The quotation keeps the discounts as typed.
    static_cast<DocumentAmounts &>(q) =
        DocumentFields::amountsOf({t.total, t.net, state.cashDiscountValue(), state.percentDiscountValue()},
                                  editorCurrency(state, t.net), quotationWithoutCurrency);
    q.isConverted = header.isConverted;
    for (const EditorLine &l : state.lines()) {
        // With a maker, every line gets a new identifier; with an empty one, the editor's are
        // kept. The cost is left out, so invoiceFromQuotation looks it up in the books.
        PublishingQuotationItem item{
            newLineId ? newLineId() : l.id, l.bookId, l.bookName, l.quantity, l.price, l.total, {}, {}, std::nullopt};
        if (state.currencyOn) {
            item.currencyPrice = state.converted(l.price);
            item.currencyTotal = state.converted(l.total);
        }
        q.items.append(item);
    }
    return q;
}

QList<EditorLine> quotationLines(const PublishingQuotation &quotation)
{
    QList<EditorLine> lines;
    for (const PublishingQuotationItem &i : quotation.items)
        lines.append(EditorLine{i.id, i.bookId, i.bookName, i.quantity, i.price, i.total, i.cost});
    return lines;
}

QString convertedInvoiceId(const QString &quotationId)
{
    // A name-based (version 5) UUID gives the same id for the same quotation, so a repeated
    // conversion yields the same invoice id. Changing the namespace or the prefix would give
    // already converted quotations a different one.
    static const QUuid ns(QStringLiteral("{6f1c4d7e-2b9a-4c55-9f0e-8a3d2c1b7e64}"));
    return QUuid::createUuidV5(ns, QStringLiteral("quotation-invoice:") + quotationId).toString(QUuid::WithoutBraces);
}

namespace {
double fallbackCurrency(std::optional<double> stored, double pounds, const PublishingQuotation &q)
{
    // A stored 0 counts as stored and is returned as it is; only an absent amount is worked out,
    // with absent factors as 1.
    if (stored) return *stored;
    return DocumentMath::currencyAmount(pounds, q.multiplyBy.value_or(1), q.divideBy.value_or(1));
}
}

PublishingSalesInvoice invoiceFromQuotation(const PublishingQuotation &q, int invoiceNumber, QDate day, bool isCash,
                                            const QString &paymentSource, const IdMaker &newLineId,
                                            const QList<PublishingBook> &books)
{
    PublishingSalesInvoice invoice;
    // The header whole, so that a field it gains carries over; then what the invoice's own.
    static_cast<DocumentHeader &>(invoice) = q;
    // These three must follow the header assignment, which has just copied the quotation's own id,
    // number and date.
    invoice.id = convertedInvoiceId(q.id);
    invoice.number = invoiceNumber;
    invoice.date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // The quotation's amounts and factors unchanged; its currency net worked out when it has
    // a currency and none was stored.
    const std::optional<double> currencyNet =
        q.currencyName ? std::optional<double>(fallbackCurrency(q.currencyNetTotal, q.netTotal, q)) : std::nullopt;
    static_cast<DocumentAmounts &>(invoice) =
        DocumentFields::amountsOf({q.total, q.netTotal, q.cashDiscount, q.percentageDiscount},
                                  DocumentFields::DocumentCurrency{q.currencyName, q.multiplyBy, q.divideBy,
                                                                   currencyNet},
                                  {});
    invoice.isCash = isCash;
    invoice.paymentSource = paymentSource;
    for (const PublishingQuotationItem &l : q.items) {
        PublishingSaleItem item{newLineId(), l.bookId, l.bookName, l.quantity, l.price, l.total, {}, {}, l.cost};
        // A quotation line that already has a cost keeps it; otherwise the book's present cost is
        // used, and a book not in the list leaves it unset.
        if (!item.cost)
            for (const PublishingBook &book : books)
                if (book.id == l.bookId) {
                    item.cost = book.cost;
                    break;
                }
        if (q.currencyName) {
            // Tied to the currency's name just as the invoice's currency net is, so lines and net
            // carry currency amounts together.
            item.currencyPrice = fallbackCurrency(l.currencyPrice, l.price, q);
            item.currencyTotal = fallbackCurrency(l.currencyTotal, l.total, q);
        }
        invoice.items.append(item);
    }
    return invoice;
}

QString paymentWord(bool isCash, const QString &paymentSource)
{
    // The source matters for cash payments only; anything but "bank" reads as the treasury.
    if (!isCash) return QStringLiteral("آجلة");
    return paymentSource == QStringLiteral("bank") ? QStringLiteral("نقدية (بنك)") : QStringLiteral("نقدية (خزينة)");
}

namespace {
// The pointers lead into `books`, so that list must outlive the index and stay unchanged.
QHash<QString, const PublishingBook *> booksByTrimmedName(const QList<PublishingBook> &books)
{
    QHash<QString, const PublishingBook *> index;
    for (const PublishingBook &book : books) {
        const QString key = book.bookName.trimmed();
        // QHash::insert replaces an existing value; the check keeps the first of two books with
        // one name. Both import functions use this index, so they settle on the same book.
        if (!index.contains(key)) index.insert(key, &book);
    }
    return index;
}
}

SalesExcelImportResult matchSalesRows(const QList<SalesItemsRow> &rows, const QList<PublishingBook> &books,
                                      const IdMaker &newId)
{
    const auto index = booksByTrimmedName(books);
    SalesExcelImportResult result;
    for (const SalesItemsRow &row : rows) {
        const QString name = row.bookName.trimmed();
        const PublishingBook *book = index.value(name, nullptr);
        if (!book) {
            // A blank name is dropped silently; other unmatched names are listed once, trimmed.
            if (!name.isEmpty() && !result.missingBookNames.contains(name)) result.missingBookNames.append(name);
            continue;
        }
        // The price is rounded before it is multiplied: 3 copies at 12.5 become 13 each and 39 in
        // all, where 37.5 rounded at the end would be 38. The line's price and total thus agree.
        const double price = roundHalfAway(book->price);
        result.items.append(PublishingSaleItem{newId(),
                                               book->id,
                                               book->bookName,
                                               row.quantity,
                                               price,
                                               roundHalfAway(row.quantity * price),
                                               {},
                                               {},
                                               book->cost});
    }
    return result;
}

QStringList duplicateBookNames(const QList<PublishingSaleItem> &imported, const QList<EditorLine> &existing)
{
    QSet<QString> inEditor;
    for (const EditorLine &line : existing)
        inEditor.insert(line.bookName.trimmed().toLower());
    QSet<QString> seen;
    QStringList names;
    for (const PublishingSaleItem &item : imported) {
        const QString key = item.bookName.trimmed().toLower();
        // Keys ignore case but the list of names does not: of "Nile", "nile" and "NILE" in one
        // import, the last two are both listed.
        if ((seen.contains(key) || inEditor.contains(key)) && !names.contains(item.bookName))
            names.append(item.bookName);
        // Added after the test, or every line would count as its own repeat.
        seen.insert(key);
    }
    return names;
}

std::optional<QString> firstBadImportRow(const QList<SalesItemsRow> &rows, const QList<PublishingBook> &books,
                                         bool checkStock)
{
    const auto index = booksByTrimmedName(books);
    for (const SalesItemsRow &row : rows) {
        const PublishingBook *book = index.value(row.bookName.trimmed(), nullptr);
        // An unmatched row has no price or stock to check; matchSalesRows reports its name.
        if (!book) continue;
        const QString where = QStringLiteral("الورقة \"%1\" - الصف %2: ").arg(row.sheet).arg(row.row);
        if (row.quantity < 1) return where + QStringLiteral("العدد يجب أن يكون رقماً صحيحاً أكبر من صفر");
        if (book->price < 0) return where + QStringLiteral("السعر يجب أن يكون رقماً لا يقل عن صفر");
        if (checkStock && book->quantity < row.quantity)
            return where + QStringLiteral("عفواً، الكمية المطلوبة أكبر من المتاح في المخزن");
    }
    return std::nullopt;
}

QList<EditorLine> editorLines(const QList<PublishingSaleItem> &items, bool keepCost)
{
    QList<EditorLine> lines;
    for (const PublishingSaleItem &i : items)
        lines.append(
            EditorLine{i.id, i.bookId, i.bookName, i.quantity, i.price, i.total, keepCost ? i.cost : std::nullopt});
    return lines;
}

QList<EditorLine> quotationLinesAfterImport(const QList<EditorLine> &held, const QList<PublishingSaleItem> &imported,
                                            const IdMaker &newId)
{
    QList<EditorLine> lines = held;
    QSet<QString> books;
    for (const EditorLine &line : held)
        books.insert(line.bookId);
    for (const PublishingSaleItem &item : imported) {
        // A book already held keeps its line untouched; quantities are not added up. Since each
        // added book joins the set, of two imported items for one book only the first gets in.
        if (books.contains(item.bookId)) continue;
        books.insert(item.bookId);
        // The line gets a new identifier and no cost, as quotation() leaves the cost out as well.
        lines.append(EditorLine{newId(), item.bookId, item.bookName, item.quantity, item.price, item.total, {}});
    }
    return lines;
}

std::optional<int> walkInClientIndex(const QList<PublishingClient> &clients)
{
    // The name is compared exactly, without the trimming used for book names; the first match
    // wins.
    for (int i = 0; i < clients.size(); ++i)
        if (clients.at(i).companyName == QStringLiteral("عميل نقدى")) return i;
    return std::nullopt;
}

} // namespace SalesDocuments
