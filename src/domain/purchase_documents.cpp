/*
 * Builds a purchase invoice from typed entries or spreadsheet rows and prepares the texts for
 * choosing a stored one. A typed entry passes through one of the prepare functions, which leave
 * the draft unchanged and return an Entry: refused, ready to append, or awaiting consent to a
 * merge. commit() then applies that Entry to the lines. Totals, summary and the finished invoice
 * are computed afresh from the lines and the discount texts at each call, so no stored sum has to
 * be kept in step. Imported rows become lines separately and are checked by the same quantity and
 * price rule.
 */
#include "domain/purchase_documents.h"

#include "domain/document_math.h"
#include "domain/list_filters.h"
#include "domain/money.h"

#include <QSet>

using DocumentMath::roundHalfAway;

namespace PurchaseDocuments {

namespace {
// The form under which duplicateNames compares names: " Book" and "book" share one key.
QString key(const QString &name)
{
    return name.trimmed().toLower();
}

// Takes the price after rounding, so a positive price that rounds to 0 is refused as well.
std::optional<QString> lineRule(int quantity, double roundedPrice)
{
    if (quantity <= 0 || roundedPrice <= 0) return QStringLiteral("يرجى إدخال الكمية والسعر");
    return std::nullopt;
}

// Not a whole number (2.5, words, nothing) counts as 0 and is refused with the rest.
int typedQuantity(const QString &text)
{
    return DocumentMath::readWhole(text).value_or(0);
}

// Text that is not a number counts as 0, which lineRule then refuses.
double typedPrice(const QString &text)
{
    return roundHalfAway(DocumentMath::readNumberOr(text, 0));
}

Entry refusal(const QString &message)
{
    Entry entry;
    entry.message = message;
    return entry;
}
} // namespace

// An index outside the list is ignored.
void InvoiceDraft::removeLine(int index)
{
    if (index >= 0 && index < m_lines.size()) m_lines.removeAt(index);
}

// Does not touch the draft. For ConfirmMerge the Entry holds a line index, so commit it before
// lines are removed, or the index may point at another line.
Entry InvoiceDraft::prepare(PublishingPurchaseItem line, const QString &quantityText, const QString &priceText) const
{
    Entry entry;
    const int quantity = typedQuantity(quantityText);
    const double price = typedPrice(priceText);
    if (auto refused = lineRule(quantity, price)) return refusal(*refused);
    line.quantity = quantity;
    line.price = price;
    line.total = roundHalfAway(quantity * price);
    const QString lowered = line.bookName.toLower();
    for (int i = 0; i < m_lines.size(); ++i) {
        const PublishingPurchaseItem &old = m_lines.at(i);
        // Names are compared without regard to case, and the first line that matches is the one
        // offered for merging.
        if (old.bookName.toLower() != lowered) continue;
        // Starting from the old line keeps its identifier and book details; the identifier of the
        // new line is dropped.
        PublishingPurchaseItem merged = old;
        merged.quantity = old.quantity + quantity;
        // The new price applies to the whole merged quantity: 3 copies at 50 plus 2 at 60 become 5
        // at 60, total 300, not 270.
        merged.price = price;
        merged.total = roundHalfAway(merged.quantity * price);
        entry.outcome = Entry::Outcome::ConfirmMerge;
        entry.lineIndex = i;
        entry.line = merged;
        entry.message =
            QStringLiteral(
                "الكتاب \"%1\" موجود بالفعل في الفاتورة بعدد %2.\n\nهل تريد إضافة العدد الجديد (%3) ليصبح الإجمالي %4؟")
                .arg(line.bookName)
                .arg(old.quantity)
                .arg(quantity)
                .arg(merged.quantity);
        return entry;
    }
    entry.outcome = Entry::Outcome::Append;
    entry.line = line;
    return entry;
}

Entry InvoiceDraft::prepareCatalogueEntry(const std::optional<PublishingBook> &book, const QString &quantityText,
                                          const QString &priceText, const IdMaker &newId) const
{
    // prepare() repeats this check, but running it first reports a bad quantity or price before a
    // missing book, and no identifier is requested for a refused entry.
    if (auto refused = lineRule(typedQuantity(quantityText), typedPrice(priceText))) return refusal(*refused);
    if (!book) return refusal(QStringLiteral("يرجى اختيار كتاب من المخزن"));
    PublishingPurchaseItem line;
    line.id = newId();
    line.bookId = book->id;
    line.bookName = book->bookName;
    line.authorName = book->authorName;
    line.categoryId = book->categoryId;
    line.categoryName = book->categoryName;
    line.isbn = book->isbn;
    return prepare(line, quantityText, priceText);
}

// For a book typed by hand: bookId stays at its default, since there is no catalogue record to
// take it from. Name and author are required and stored trimmed, while the category is optional.
// An entry whose name is already in the draft still ends as a merge, which keeps the old line's
// details and drops the ones typed here.
Entry InvoiceDraft::prepareNewBookEntry(const NewBook &book, const QString &quantityText, const QString &priceText,
                                        const IdMaker &newId) const
{
    if (auto refused = lineRule(typedQuantity(quantityText), typedPrice(priceText))) return refusal(*refused);
    if (book.name.trimmed().isEmpty() || book.author.trimmed().isEmpty())
        return refusal(QStringLiteral("اسم الكتاب واسم المؤلف إلزاميان"));
    PublishingPurchaseItem line;
    line.id = newId();
    line.bookName = book.name.trimmed();
    line.authorName = book.author.trimmed();
    if (book.category) {
        line.categoryId = book.category->id;
        line.categoryName = book.category->name;
    }
    line.isbn = book.isbn;
    line.publicationYear = book.publicationYear;
    line.depositNumber = book.depositNumber;
    line.publisherName = book.publisher;
    line.sellingPrice = DocumentMath::readNumber(book.sellingPrice);
    return prepare(line, quantityText, priceText);
}

// A refused Entry changes nothing. For a merge the line is replaced whole, because prepare() has
// already added the quantities; adding them here would count the old ones twice.
void InvoiceDraft::commit(const Entry &entry)
{
    if (entry.outcome == Entry::Outcome::Append)
        m_lines.append(entry.line);
    else if (entry.outcome == Entry::Outcome::ConfirmMerge && entry.lineIndex >= 0 && entry.lineIndex < m_lines.size())
        m_lines[entry.lineIndex] = entry.line;
}

double InvoiceDraft::linesTotal() const
{
    double sum = 0;
    for (const PublishingPurchaseItem &line : m_lines)
        sum += line.total;
    return roundHalfAway(sum);
}

// An empty or unreadable discount counts as 0, so the totals can be shown while the user is still
// typing.
DocumentMath::NetTotal InvoiceDraft::totals() const
{
    return DocumentMath::netTotal(linesTotal(), DocumentMath::readNumberOr(cashDiscountText, 0),
                                  DocumentMath::readNumberOr(percentDiscountText, 0));
}

std::optional<QString> InvoiceDraft::firstBrokenRule() const
{
    return DocumentMath::discountRule(cashDiscountText, percentDiscountText);
}

QList<SummaryRow> InvoiceDraft::summaryRows() const
{
    using Tone = SummaryRow::Tone;
    const DocumentMath::NetTotal t = totals();
    const QString pound = QStringLiteral(" ج.م");
    QList<SummaryRow> rows{{QStringLiteral("الإجمالي:"), Money::fixed(t.total, 0) + pound, Tone::Plain, false}};
    // The discount row appears only when screenDiscount returns a value, so the summary has two or
    // three rows.
    if (const std::optional<double> discount = DocumentMath::screenDiscount(t.total, t.net))
        rows.append({QStringLiteral("إجمالي الخصم:"), Money::fixed(*discount, 0) + pound, Tone::Discount, false});
    rows.append({QStringLiteral("الصافي النهائي:"), Money::fixed(t.net, 0) + pound, Tone::Net, false});
    return rows;
}

// Applies the percentage discount alone, without the cash discount: a price of 80 with 25 percent
// gives 60.
QString InvoiceDraft::costHint(const PublishingPurchaseItem &line) const
{
    const double percent = DocumentMath::readNumberOr(percentDiscountText, 0);
    return QStringLiteral("التكلفة بعد الخصم: ") + Money::fixed(line.price * (1 - percent / 100), 2)
           + QStringLiteral(" ج.م");
}

// Does not check the discounts; firstBrokenRule() is a separate call for the caller to make
// beforehand.
PublishingPurchaseInvoice InvoiceDraft::build(const DocumentHeader &header, const DocumentPayment &payment) const
{
    PublishingPurchaseInvoice invoice;
    static_cast<DocumentHeader &>(invoice) = header;
    // The discounts as typed; a purchase invoice has no currency.
    const DocumentMath::NetTotal t = totals();
    static_cast<DocumentAmounts &>(invoice) =
        DocumentFields::amountsOf({t.total, t.net, DocumentMath::readNumberOr(cashDiscountText, 0),
                                   DocumentMath::readNumberOr(percentDiscountText, 0)},
                                  std::nullopt, {});
    invoice.items = m_lines;
    static_cast<DocumentPayment &>(invoice) = payment;
    return invoice;
}

// ---- spreadsheet ----

QList<PublishingPurchaseItem> itemsFromRows(const QList<ImportRows::Row> &rows, const QList<PublishingBook> &books,
                                            const QList<BookCategory> &categories, const IdMaker &newId)
{
    // One item is made for each row, in the same order, and firstBadRow relies on that to pair
    // them by index. Rows with bad figures are kept here, not skipped.
    QList<PublishingPurchaseItem> items;
    for (const ImportRows::Row &row : rows) {
        const QVariantMap &v = row.values;
        const QString name = v.value(QStringLiteral("bookName")).toString();
        // Points into the caller's list, which is not modified here, so the pointer stays valid
        // for the row. Names must match exactly apart from outer spaces, and the first match wins.
        const PublishingBook *book = nullptr;
        for (const PublishingBook &b : books)
            if (b.bookName.trimmed() == name.trimmed()) {
                book = &b;
                break;
            }
        const BookCategory *category = nullptr;
        const QString categoryName = v.value(QStringLiteral("categoryName")).toString();
        if (!categoryName.trimmed().isEmpty())
            for (const BookCategory &c : categories)
                if (c.name.trimmed() == categoryName.trimmed()) {
                    category = &c;
                    break;
                }
        PublishingPurchaseItem line;
        line.id = newId();
        if (book) line.bookId = book->id;
        line.bookName = name;
        const QString author = v.value(QStringLiteral("authorName")).toString();
        // What the row says goes first; the catalogue book fills in an empty author.
        line.authorName = !author.isEmpty() ? author : (book ? book->authorName : QString());
        // The row's category name stays on the line even when the catalogue has no category
        // of that name: a new book is made with it.
        if (category) {
            line.categoryId = category->id;
            line.categoryName = category->name;
        } else {
            if (book) line.categoryId = book->categoryId;
            if (!categoryName.trimmed().isEmpty())
                line.categoryName = categoryName.trimmed();
            else if (book)
                line.categoryName = book->categoryName;
        }
        // A missing or non-numeric cell becomes 0, which firstBadRow reports later.
        line.quantity = v.value(QStringLiteral("quantity")).toInt();
        const double rowPrice = v.value(QStringLiteral("price")).toDouble();
        // A row price of 0 or below falls back to the catalogue price: 4 copies with no price, of
        // a book at 120, give 120 and a total of 480. Without a matching book the price is 0.
        line.price = roundHalfAway(rowPrice > 0 ? rowPrice : (book ? book->price : 0));
        line.total = roundHalfAway(line.quantity * line.price);
        line.publicationYear = v.value(QStringLiteral("publicationYear")).toString();
        line.depositNumber = v.value(QStringLiteral("depositNumber")).toString();
        line.isbn = v.value(QStringLiteral("isbn")).toString();
        line.publisherName = v.value(QStringLiteral("publisherName")).toString();
        const double selling = v.value(QStringLiteral("sellingPrice")).toDouble();
        // A selling price that is absent or not above 0 is left unset, so it is not mistaken for a
        // typed one.
        if (selling > 0) line.sellingPrice = roundHalfAway(selling);
        items.append(line);
    }
    return items;
}

// Stops at the first refused row and names its sheet and row number, so the user can find it. The
// loop ends with the shorter list.
std::optional<QString> firstBadRow(const QList<ImportRows::Row> &rows, const QList<PublishingPurchaseItem> &items)
{
    for (int i = 0; i < rows.size() && i < items.size(); ++i)
        if (auto refused = lineRule(items.at(i).quantity, items.at(i).price))
            return ImportRows::rowLabel(rows.at(i).sheet, rows.at(i).rowNumber) + QStringLiteral(": ") + *refused;
    return std::nullopt;
}

// Finds imported names that repeat within the import or are already in the existing lines. With
// "A" existing and "a", "B", "b" imported, the result is "a" and "b": the first "B" is new, and
// its repeat is reported.
QStringList duplicateNames(const QList<PublishingPurchaseItem> &imported, const QList<PublishingPurchaseItem> &existing)
{
    QSet<QString> held;
    for (const PublishingPurchaseItem &line : existing)
        held.insert(key(line.bookName));
    QSet<QString> seen;
    QStringList names;
    for (const PublishingPurchaseItem &line : imported) {
        const QString k = key(line.bookName);
        if ((seen.contains(k) || held.contains(k)) && !names.contains(line.bookName)) names.append(line.bookName);
        // Added after the test, otherwise each name would count as a repeat of itself.
        seen.insert(k);
    }
    return names;
}

// ---- chooser ----

namespace {
QString supplierOf(const PublishingPurchaseInvoice &invoice)
{
    return invoice.partyName.value_or(QStringLiteral("نقدي"));
}
} // namespace

// The supplier and the day are filled in by one arg() call, so a percent sign and digit inside a
// supplier name are not taken for a placeholder.
QString invoiceChoiceText(const PublishingPurchaseInvoice &invoice)
{
    // The day carries a left-to-right mark, or right to left it reads day first.
    return QStringLiteral("فاتورة #%1 - %2 (%3)")
        .arg(invoice.number)
        .arg(supplierOf(invoice), QChar(Money::leftToRightMark) + Filters::dayText(invoice.date));
}

// The number matches on any part, so "12" finds 112 and 120. Searching "نقدي" also finds invoices
// with no supplier name, because the text compared is the one displayed.
bool invoiceMatches(const PublishingPurchaseInvoice &invoice, const QString &search)
{
    if (search.isEmpty()) return true;
    const QString s = search.toLower();
    return QString::number(invoice.number).contains(s) || supplierOf(invoice).toLower().contains(s);
}

} // namespace PurchaseDocuments
