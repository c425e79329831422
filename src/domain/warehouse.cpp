/*
 * Computes the warehouse's totals, filters its books, lays out the report's columns and cells, and
 * converts a book to and from the texts of the book form. The report runs in steps: reportBooks
 * picks the books, reportColumns fixes the column names, and reportCells fills one row by those
 * names. For the form, checkBookForm must pass before buildBook, which replaces unreadable numbers
 * with 0 without complaint. Nothing is kept between calls.
 */
#include "domain/warehouse.h"

#include "domain/money.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace Warehouse {

Totals totals(const QList<PublishingBook> &books)
{
    Totals t;
    t.books = int(books.size());
    // Nothing is rounded per book; that is left to the writing of the sum. Three copies at 33.4
    // add 100.2, where rounding the price first would give 99.
    for (const PublishingBook &b : books) {
        t.copies += b.quantity;
        t.costValue += b.cost * b.quantity;
        t.saleValue += b.quantity * b.price;
    }
    return t;
}

QString pounds(double value)
{
    return Money::fixed(value, 0) + QStringLiteral(" ج.م");
}

QStringList optionalColumns()
{
    return {QStringLiteral("التصنيف"),     QStringLiteral("الناشر"), QStringLiteral("التكلفة"),
            QStringLiteral("رقم الإيداع"), QStringLiteral("ISBN"),   QStringLiteral("الغلاف"),
            QStringLiteral("الإجمالي")};
}

bool passesChoices(const PublishingBook &book, const Filter &filter)
{
    // The book's category and publisher are optional themselves, so optional is compared with
    // optional: an absent one differs from any chosen value and the book is dropped. Author and
    // year are plain texts, hence the dereference. The year is matched as text, not as a number.
    if (filter.categoryId && book.categoryId != filter.categoryId) return false;
    if (filter.author && book.authorName != *filter.author) return false;
    if (filter.year && book.publicationYear != *filter.year) return false;
    if (filter.publisher && book.publisherName != filter.publisher) return false;
    return true;
}

bool passesSearch(const PublishingBook &book, const QString &search)
{
    if (search.isEmpty()) return true;
    // Only the name ignores case. The search "12x" does not find an ISBN holding "12X".
    return book.bookName.toLower().contains(search.toLower()) || book.isbn.contains(search)
           || book.depositNumber.contains(search);
}

QList<PublishingBook> reportBooks(const QList<PublishingBook> &books, const Filter &filter)
{
    QList<PublishingBook> out;
    for (const PublishingBook &b : books)
        if (passesChoices(b, filter)) out.append(b);
    return out;
}

namespace {
// The set answers whether a value was seen, the list collects the values for sorting. Descending
// order swaps the operands of < instead of negating it, because std::sort needs equal elements to
// compare false both ways.
QStringList distinct(const QList<PublishingBook> &books, const std::function<QString(const PublishingBook &)> &value,
                     bool descending)
{
    QSet<QString> seen;
    QStringList out;
    for (const PublishingBook &b : books) {
        const QString v = value(b);
        // Dropping empty values here lets publishers pass an absent publisher as an empty text
        // without adding a blank choice.
        if (v.isEmpty() || seen.contains(v)) continue;
        seen.insert(v);
        out.append(v);
    }
    // QString's operator< compares UTF-16 code units, not numbers or locale order.
    if (descending)
        std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return b < a; });
    else
        std::sort(out.begin(), out.end());
    return out;
}
} // namespace

QStringList authors(const QList<PublishingBook> &books)
{
    return distinct(
        books, [](const PublishingBook &b) { return b.authorName; }, false);
}

QStringList publishers(const QList<PublishingBook> &books)
{
    return distinct(
        books, [](const PublishingBook &b) { return b.publisherName.value_or(QString()); }, false);
}

QStringList years(const QList<PublishingBook> &books)
{
    return distinct(
        books, [](const PublishingBook &b) { return b.publicationYear; }, true);
}

std::optional<QString> categoryName(const QList<BookCategory> &categories, const std::optional<QString> &id)
{
    // No id and an id that is not in the list give the same answer, so a caller cannot tell them
    // apart.
    if (!id) return std::nullopt;
    for (const BookCategory &c : categories)
        if (c.id == *id) return c.name;
    return std::nullopt;
}

bool isLocalCoverPath(const QString &path)
{
    if (path.trimmed().isEmpty()) return false;
    // UNC shares and Windows device paths (\\server\x, \\.\x, \\?\x, //server/x).
    if (path.startsWith(QStringLiteral("\\\\")) || path.startsWith(QStringLiteral("//"))
        || path.startsWith(QStringLiteral("\\/")) || path.startsWith(QStringLiteral("/\\")))
        return false;
    // Addresses (http://, file://, smb://).
    if (path.contains(QStringLiteral("://"))) return false;
    // Device files.
    if (path.startsWith(QStringLiteral("/dev/")) || path.startsWith(QStringLiteral("/proc/"))
        || path.startsWith(QStringLiteral("/sys/")))
        return false;
    return true;
}

QStringList reportColumns(const QStringList &chosen)
{
    // fromUtf8 is needed because the names are Arabic char literals; a Latin-1 conversion would
    // garble them and no choice would match.
    const auto on = [&](const char *name) { return chosen.contains(QString::fromUtf8(name)); };
    QStringList columns;
    // The loops run over fixed names and only ask whether each was chosen, so the order or
    // repetition of `chosen` has no effect. Choosing ISBN and then the publisher gives publisher,
    // name, author, year, price, ISBN, stock.
    for (const char *name : {"الغلاف", "الناشر", "التصنيف"})
        if (on(name)) columns << QString::fromUtf8(name);
    columns << QStringLiteral("اسم الكتاب") << QStringLiteral("المؤلف") << QStringLiteral("سنة النشر")
            << QStringLiteral("السعر");
    for (const char *name : {"التكلفة", "رقم الإيداع", "ISBN"})
        if (on(name)) columns << QString::fromUtf8(name);
    columns << QStringLiteral("العدد");
    if (on("الإجمالي")) columns << QStringLiteral("الإجمالي");
    return columns;
}

QStringList reportCells(const PublishingBook &book, const QStringList &columns)
{
    const auto orDash = [](const std::optional<QString> &v) { return v ? *v : QStringLiteral("-"); };
    QStringList cells;
    // Cells are found by column name, not by position, so a column renamed in reportColumns must
    // be renamed here too. An unknown name still adds an empty cell, which keeps the row as long
    // as `columns`. The total is multiplied before rounding: 3 copies at 33.4 print 100 beside a
    // price of 33.
    for (const QString &c : columns) {
        if (c == QLatin1String("ISBN"))
            cells << book.isbn;
        else if (c == QStringLiteral("الغلاف"))
            cells << (book.coverPath && !book.coverPath->isEmpty() ? QStringLiteral("متوفر") : QStringLiteral("-"));
        else if (c == QStringLiteral("الناشر"))
            cells << orDash(book.publisherName);
        else if (c == QStringLiteral("التصنيف"))
            cells << orDash(book.categoryName);
        else if (c == QStringLiteral("اسم الكتاب"))
            cells << book.bookName;
        else if (c == QStringLiteral("المؤلف"))
            cells << book.authorName;
        else if (c == QStringLiteral("سنة النشر"))
            cells << book.publicationYear;
        else if (c == QStringLiteral("السعر"))
            cells << Money::signedFixed(book.price, 0);
        else if (c == QStringLiteral("التكلفة"))
            cells << Money::signedFixed(book.cost, 0);
        else if (c == QStringLiteral("رقم الإيداع"))
            cells << book.depositNumber;
        else if (c == QStringLiteral("العدد"))
            cells << Money::signedFixed(double(book.quantity), 0);
        else if (c == QStringLiteral("الإجمالي"))
            cells << Money::signedFixed(book.quantity * book.price, 0);
        else
            cells << QString();
    }
    return cells;
}

QString reportSubtitle(const std::optional<QString> &categoryName)
{
    return categoryName ? QStringLiteral("التصنيف: ") + *categoryName : QStringLiteral("كافة الكتب");
}

std::optional<double> readNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<QString> checkBookForm(const BookFormInput &input)
{
    if (!input.categoryId || input.categoryId->isEmpty()) return QStringLiteral("يرجى اختيار تصنيف للكتاب");
    if (input.bookName.trimmed().isEmpty()) return QStringLiteral("اسم الكتاب إلزامي");
    if (input.authorName.trimmed().isEmpty()) return QStringLiteral("اسم المؤلف إلزامي");
    // Read with the same function as in buildBook, so the price checked is the price saved. An
    // empty, unreadable or zero price all give the one message.
    const std::optional<double> price = readNumber(input.price);
    if (!price || *price <= 0) return QStringLiteral("السعر يجب أن يكون أكبر من صفر");
    // A cost or stock typed but not readable would be saved as 0: say so instead.
    if (!input.cost.trimmed().isEmpty() && !readNumber(input.cost)) return QStringLiteral("التكلفة يجب أن تكون رقماً");
    // An empty stock is allowed and buildBook saves it as 0. toInt refuses "2.5" and also whole
    // numbers beyond the range of int, such as 5000000000.
    if (const QString stock = input.quantity.trimmed(); !stock.isEmpty()) {
        bool whole = false;
        stock.toInt(&whole);
        if (!whole) return QStringLiteral("العدد يجب أن يكون رقماً صحيحاً");
    }
    return std::nullopt;
}

PublishingBook buildBook(const BookFormInput &input, const QString &id, const QList<BookCategory> &categories)
{
    // Checks nothing itself. Names, year, ISBN and deposit number are stored as typed, blanks
    // included; only the publisher and the numbers are trimmed.
    PublishingBook book;
    book.id = id;
    book.categoryId = input.categoryId;
    // The name is looked up in the list given, so an id that the list lacks leaves the book
    // without a category name.
    book.categoryName = categoryName(categories, input.categoryId);
    book.bookName = input.bookName;
    book.authorName = input.authorName;
    book.publicationYear = input.publicationYear;
    book.price = readNumber(input.price).value_or(0);
    book.cost = readNumber(input.cost).value_or(0);
    book.depositNumber = input.depositNumber;
    book.isbn = input.isbn;
    const QString publisher = input.publisher.trimmed();
    // The typed publisher name serves as its id as well; a blank one sets no id.
    if (!publisher.isEmpty()) book.publisherId = publisher;
    book.publisherName = publisher;
    bool ok = false;
    const int quantity = input.quantity.trimmed().toInt(&ok);
    book.quantity = ok ? quantity : 0;
    book.coverPath = input.coverPath;
    return book;
}

BookFormInput formOf(const PublishingBook &book)
{
    // The reverse of buildBook, except that the form has no place for the id: the caller must keep
    // book.id and hand it back on saving. The designated initializers have to follow the order in
    // which BookFormInput declares its fields.
    return BookFormInput{
        .categoryId = book.categoryId,
        .bookName = book.bookName,
        .authorName = book.authorName,
        .publicationYear = book.publicationYear,
        .price = Money::shortest(book.price),
        .cost = Money::shortest(book.cost),
        .depositNumber = book.depositNumber,
        .isbn = book.isbn,
        .publisher = book.publisherName.value_or(QString()),
        .quantity = QString::number(book.quantity),
        .coverPath = book.coverPath,
    };
}

} // namespace Warehouse
