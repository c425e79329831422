/*
 * Builds the trade history of one book from four kinds of documents, and searches the book list.
 * The function of walks the documents, collect turns each line that names the book into a
 * Transaction, and the totals are then added up from those rows before they are sorted newest
 * first. The remaining functions put quantities, amounts and missing values into words for
 * display.
 */
#include "domain/book_history.h"

#include "domain/money.h"
#include "domain/palette.h"

#include <algorithm>

namespace BookHistory {

namespace {
const QString kPounds = QStringLiteral("ج.م");

// A template because the four document kinds have their own types; it relies on their sharing
// field names such as date, currencyName, quantity, price and total. Number and party are passed
// in separately.
template <typename Document, typename Line>
void collect(QList<Transaction> &rows, const QString &bookId, const Document &doc, const Line &line, Kind kind,
             const QString &number, const std::optional<QString> &party)
{
    Transaction t;
    t.kind = kind;
    t.date = doc.date;
    t.invoiceNumber = QStringLiteral("#") + number;
    t.quantity = line.quantity;
    // The document decides whether the line is foreign, and price and total switch together, so a
    // row does not mix two currencies.
    const bool foreign = doc.currencyName.has_value();
    // A foreign document's line shows its own currency values; a line that lacks them
    // falls back to pounds for both amounts and says so.
    if (foreign && line.currencyPrice && line.currencyTotal) {
        t.price = *line.currencyPrice;
        t.total = *line.currencyTotal;
        t.currency = *doc.currencyName;
    } else {
        t.price = line.price;
        t.total = line.total;
        t.currency = kPounds;
    }
    switch (kind) {
    case Kind::Sale:
        t.type = QStringLiteral("فاتورة مبيعات");
        t.partyName = party.value_or(QStringLiteral("نقدي"));
        t.color = Palette::blue;
        // The sign is the change to the stock: selling 3 copies gives -3 and a sales return of 3
        // gives 3. Purchases and their returns mirror this, while quantity itself keeps the
        // document's value.
        t.stockEffect = -t.quantity;
        break;
    case Kind::SalesReturn:
        t.type = QStringLiteral("مرتجع مبيعات");
        t.partyName = party.value_or(QStringLiteral("نقدي"));
        t.color = Palette::orange;
        t.stockEffect = t.quantity;
        break;
    case Kind::Purchase:
        t.type = QStringLiteral("فاتورة مشتريات");
        t.partyName = party.value_or(QStringLiteral("غير معروف"));
        t.color = Palette::green;
        t.stockEffect = t.quantity;
        break;
    case Kind::PurchaseReturn:
        t.type = QStringLiteral("مرتجع مشتريات");
        t.partyName = party.value_or(QStringLiteral("غير معروف"));
        t.color = Palette::red;
        t.stockEffect = -t.quantity;
        break;
    }
    Q_UNUSED(bookId);
    rows.append(t);
}

bool names(const QString &lineBookId, const QString &bookId)
{
    return lineBookId == bookId;
}
// Serves lines whose book id is optional; one without an id belongs to no book. The overloads let
// the loops in the function of look the same for all document kinds.
bool names(const std::optional<QString> &lineBookId, const QString &bookId)
{
    return lineBookId && *lineBookId == bookId;
}
} // namespace

History of(const QString &bookId, const Documents &documents)
{
    History h;
    // The order of these four loops decides how rows of the same date are listed: sales, sales
    // returns, purchases, purchase returns. A book on two lines of one document gives two rows.
    for (const auto &doc : documents.sales)
        for (const auto &line : doc.items)
            if (names(line.bookId, bookId))
                collect(h.rows, bookId, doc, line, Kind::Sale, QString::number(doc.number), doc.partyName);
    for (const auto &doc : documents.salesReturns)
        for (const auto &line : doc.items)
            if (names(line.bookId, bookId))
                collect(h.rows, bookId, doc, line, Kind::SalesReturn, QString::number(doc.number), doc.partyName);
    for (const auto &doc : documents.purchases)
        for (const auto &line : doc.items)
            if (names(line.bookId, bookId))
                collect(h.rows, bookId, doc, line, Kind::Purchase, QString::number(doc.number), doc.partyName);
    for (const auto &doc : documents.purchaseReturns)
        for (const auto &line : doc.items)
            if (names(line.bookId, bookId))
                collect(h.rows, bookId, doc, line, Kind::PurchaseReturn, QString::number(doc.number), doc.partyName);
    // Adds quantity rather than stockEffect, so returns are counted under their own heading and
    // not subtracted from sales or purchases.
    for (const Transaction &t : h.rows) {
        switch (t.kind) {
        case Kind::Sale: h.totals.sold += t.quantity; break;
        case Kind::SalesReturn: h.totals.salesReturned += t.quantity; break;
        case Kind::Purchase: h.totals.bought += t.quantity; break;
        case Kind::PurchaseReturn: h.totals.purchaseReturned += t.quantity; break;
        }
    }
    // Same dates keep their collection order.
    std::stable_sort(h.rows.begin(), h.rows.end(),
                     [](const Transaction &a, const Transaction &b) { return b.date < a.date; });
    return h;
}

QString effectText(qint64 effect)
{
    // A negative number brings its own minus, so only the plus has to be added; zero gets no sign.
    return effect > 0 ? QStringLiteral("+") + QString::number(effect) : QString::number(effect);
}

QString whole(double amount)
{
    return Money::fixed(amount, 0);
}

bool BookQuery::isEmpty() const
{
    return name.trimmed().isEmpty() && author.trimmed().isEmpty() && isbn.trimmed().isEmpty();
}

QList<PublishingBook> findBooks(const QList<PublishingBook> &books, const BookQuery &query)
{
    const QString name = query.name.trimmed().toLower();
    const QString author = query.author.trimmed().toLower();
    // Only trimmed, not lowered like the other two, so a letter in an ISBN must match in case.
    const QString isbn = query.isbn.trimmed();
    QList<PublishingBook> out;
    // Each test below is skipped for an empty field, so without this return a blank query would
    // list every book.
    if (name.isEmpty() && author.isEmpty() && isbn.isEmpty()) return out;
    for (const PublishingBook &b : books) {
        // The filled fields are combined: a book must contain all of them to be listed.
        if (!name.isEmpty() && !b.bookName.toLower().contains(name)) continue;
        if (!author.isEmpty() && !b.authorName.toLower().contains(author)) continue;
        if (!isbn.isEmpty() && !b.isbn.contains(isbn)) continue;
        out.append(b);
    }
    return out;
}

QList<PublishingBook> findByAuthor(const QList<PublishingBook> &books, const QString &query)
{
    // Name and ISBN stay empty and are therefore not tested; a blank author finds nothing.
    return findBooks(books, BookQuery{.author = query});
}

QString orUnset(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("غير محدد") : value;
}

QString isbnOrUnset(const QString &isbn)
{
    // A lone "-" counts as a missing ISBN, here and in isbnOrNone, which differs only in its
    // wording.
    return isbn.isEmpty() || isbn == QLatin1String("-") ? QStringLiteral("غير محدد") : isbn;
}

QString isbnOrNone(const QString &isbn)
{
    return isbn.isEmpty() || isbn == QLatin1String("-") ? QStringLiteral("بدون ISBN") : isbn;
}

} // namespace BookHistory
