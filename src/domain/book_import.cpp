/*
 * Turns the rows of an imported sheet into books ready to save, or into refusal lines that name
 * the row. check() reads a row, asks the caller for its identifier and tests it against the
 * catalogue and the rows accepted so far. The books it accepts then go to creations(), which tells
 * what else would have to be created, and to rightsErrors(), which refuses rows needing something
 * the user may not add. Both rest on the same two lookups, categoryIdFor() and publisherIdFor(),
 * so they agree on what counts as existing. Nothing here writes to the store.
 */
#include "domain/book_import.h"

#include "domain/money.h"

#include <QMultiHash>
#include <QSet>

#include <algorithm>

namespace BookImport {

namespace {
// Keys are QStringLiterals: a row is looked up ten times, without a new key string each time.
QString textOf(const QVariantMap &values, const QString &key)
{
    // A missing column and an empty cell both read as empty text, so the checks below need no
    // separate case for them.
    const auto found = values.constFind(key);
    return found != values.cend() && found->isValid() && !found->isNull() ? found->toString() : QString();
}

double numberOf(const QVariantMap &values, const QString &key)
{
    const auto found = values.constFind(key);
    return found != values.cend() && found->isValid() && !found->isNull() ? found->toDouble() : 0.0;
}

// A dash stands for "no ISBN". Such books must stay out of the duplicate checks, or the second
// book without an ISBN would be refused.
bool isRealIsbn(const QString &isbn)
{
    return !isbn.isEmpty() && isbn != QLatin1String("-");
}
} // namespace

Checked check(const QList<ImportRows::Row> &rows, const QList<PublishingBook> &catalogue, const IdFor &idFor)
{
    Checked out;
    out.pending.reserve(rows.size());
    QSet<QString> names;
    QSet<QString> isbns;
    names.reserve(rows.size());
    isbns.reserve(rows.size());
    // The catalogue's names and ISBNs once, as the store's book rule compares them, so that
    // a file of thousands of rows is checked in one pass.
    // With each the ids that hold it: a book stored under the row's own id is that row, saved
    // by an earlier run of the same import.
    QMultiHash<QString, QString> catalogueNames;
    QMultiHash<QString, QString> catalogueIsbns;
    catalogueNames.reserve(catalogue.size());
    catalogueIsbns.reserve(catalogue.size());
    for (const PublishingBook &b : catalogue) {
        // Names are compared without regard to letter case, ISBNs with it. The same folding must
        // be used for foldedName below, or duplicates would slip through.
        catalogueNames.insert(b.bookName.trimmed().toLower(), b.id);
        const QString isbn = b.isbn.trimmed();
        if (isRealIsbn(isbn)) catalogueIsbns.insert(isbn, b.id);
    }
    // True when some book other than `id` holds the key. With holders {A} and id A it is false, so
    // a repeated import passes; with {A, B} and id A it is true because of B. This is why the
    // hashes keep several ids per key.
    const auto heldByAnother = [](const QMultiHash<QString, QString> &held, const QString &key, const QString &id) {
        const auto [first, last] = held.equal_range(key);
        return std::any_of(first, last, [&](const QString &holder) { return holder != id; });
    };
    for (const ImportRows::Row &row : rows) {
        const QVariantMap &v = row.values;
        PublishingBook book;
        book.bookName = textOf(v, QStringLiteral("bookName")).trimmed();
        book.authorName = textOf(v, QStringLiteral("authorName")).trimmed();
        book.categoryName = textOf(v, QStringLiteral("categoryName")).trimmed();
        // Rounding comes before the price check, so a price of 0.3 becomes 0 and is refused.
        book.price = Money::round(numberOf(v, QStringLiteral("price")), 0);
        book.isbn = textOf(v, QStringLiteral("isbn")).trimmed();
        book.publicationYear = textOf(v, QStringLiteral("publicationYear"));
        book.depositNumber = textOf(v, QStringLiteral("depositNumber"));
        book.quantity = int(numberOf(v, QStringLiteral("quantity")));
        book.cost = Money::round(numberOf(v, QStringLiteral("cost")), 0);
        // The publisher stays unset when the cell is missing, and its text is kept untrimmed;
        // hasPublisher() and publisherIdFor() trim it when they compare.
        const QVariant publisher = v.value(QStringLiteral("publisherName"));
        if (publisher.isValid() && !publisher.isNull()) book.publisherName = publisher.toString();

        const QString foldedName = book.bookName.toLower();
        // The identifier is needed before the catalogue checks, which use it to recognise the
        // row's own book. It is therefore requested for rows that end up refused too.
        book.id = idFor(book);
        QString reason;
        // The first failing test gives the row's single reason. Required fields come first, then
        // repeats within the file, then clashes with the catalogue.
        if (book.bookName.isEmpty())
            reason = QStringLiteral("اسم الكتاب فارغ");
        else if (book.authorName.isEmpty())
            reason = QStringLiteral("اسم المؤلف فارغ");
        else if (book.categoryName->isEmpty())
            reason = QStringLiteral("اسم التصنيف فارغ");
        else if (!(book.price > 0))
            reason = QStringLiteral("السعر يجب أن يكون أكبر من صفر");
        else if (names.contains(foldedName))
            reason = QStringLiteral("اسم الكتاب \"") + book.bookName + QStringLiteral("\" مكرر داخل ملف الإكسيل");
        else if (isRealIsbn(book.isbn) && isbns.contains(book.isbn))
            reason = QStringLiteral("الترقيم الدولي \"") + book.isbn + QStringLiteral("\" مكرر داخل ملف الإكسيل");
        else if (heldByAnother(catalogueNames, foldedName, book.id))
            reason = QStringLiteral("اسم الكتاب \"") + book.bookName + QStringLiteral("\" موجود بالفعل في المخزن");
        else if (isRealIsbn(book.isbn) && heldByAnother(catalogueIsbns, book.isbn, book.id))
            reason =
                QStringLiteral("الترقيم الدولي (ISBN) \"") + book.isbn + QStringLiteral("\" موجود بالفعل لكتاب آخر");
        if (!reason.isEmpty()) {
            out.errors.append(ImportRows::rowLabel(row.sheet, row.rowNumber) + QStringLiteral(": ") + reason);
            continue;
        }
        // Only accepted rows are remembered. If row 5 is refused for its price, row 9 with the
        // same name is not called a duplicate of it.
        names.insert(foldedName);
        if (isRealIsbn(book.isbn)) isbns.insert(book.isbn);
        // The book is moved away here, so anything that reads it must stay above this line.
        out.pending.append({std::move(book), row.sheet, row.rowNumber});
    }
    return out;
}

// Only the stored name is trimmed; the caller passes text already trimmed, as check() leaves it.
// When two categories share a name, the first in the list wins.
std::optional<QString> categoryIdFor(const QString &category, const QList<BookCategory> &categories)
{
    for (const BookCategory &c : categories)
        if (c.name.trimmed() == category) return c.id;
    return std::nullopt;
}

std::optional<QString> publisherIdFor(const QString &publisher, const QList<PublishingClient> &clients)
{
    const QString wanted = publisher.trimmed();
    for (const PublishingClient &c : clients)
        if (!c.isSupplier && c.companyName.trimmed() == wanted) return c.id;
    return std::nullopt;
}

// Callers test this before they dereference the optional publisher.
bool hasPublisher(const std::optional<QString> &publisher)
{
    return publisher && !publisher->trimmed().isEmpty();
}

Creations creations(const QList<Pending> &pending, const QList<BookCategory> &categories,
                    const QList<PublishingClient> &clients)
{
    Creations c;
    for (const Pending &p : pending) {
        // Rows are compared with the existing lists alone, so ten rows naming the same new
        // category set the flag just as one does.
        if (!categoryIdFor(p.book.categoryName.value_or(QString()), categories)) c.categories = true;
        if (hasPublisher(p.book.publisherName) && !publisherIdFor(*p.book.publisherName, clients)) c.clients = true;
    }
    return c;
}

QStringList rightsErrors(const QList<Pending> &pending, const QList<BookCategory> &categories,
                         const QList<PublishingClient> &clients, bool mayAddCategory, bool mayAddClient)
{
    QStringList errors;
    for (const Pending &p : pending) {
        const QString category = p.book.categoryName.value_or(QString());
        QString reason;
        // The category is tested first and a row gets one line at most, so a publisher problem
        // shows only once the category passes. A right the user holds skips its lookup altogether.
        if (!mayAddCategory && !categoryIdFor(category, categories))
            reason =
                QStringLiteral("التصنيف \"") + category + QStringLiteral("\" غير موجود وليس لديك صلاحية إضافة تصنيف");
        else if (!mayAddClient && hasPublisher(p.book.publisherName) && !publisherIdFor(*p.book.publisherName, clients))
            reason = QStringLiteral("الناشر \"") + *p.book.publisherName
                     + QStringLiteral("\" غير مسجل كعميل وليس لديك صلاحية إضافة عميل");
        if (!reason.isEmpty())
            errors.append(ImportRows::rowLabel(p.sheet, p.rowNumber) + QStringLiteral(": ") + reason);
    }
    return errors;
}

} // namespace BookImport
