/*
 * Computes the figures of a period in one pass over each list of documents and movements.
 * compute() fills a StatisticsTally step by step: the books are indexed, the documents and the
 * money are counted, and the rankings are drawn from the counts. The steps share the tally's
 * hashes, so the index must come before the sales and the sales before the rankings. Lists of
 * first appearance are kept beside the hashes because a QHash has no steady order. The text
 * helpers at the end format the results for display.
 */
#include "domain/catalogue_statistics.h"

#include "domain/list_filters.h"
#include "domain/money.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace CatalogueStatistics {

bool Period::contains(const std::optional<QString> &date) const
{
    // Without a period the date is not looked at, so undated and unreadable records count as well.
    if (!from && !to) return true;
    if (!date) return false;
    const QString head = Filters::dayText(*date);
    // Lenient: characters after a readable day are ignored.
    const QDate day = head.size() >= 10 ? QDate::fromString(head.left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
    // A date that is present but unreadable keeps its record in the figures instead of dropping it
    // silently.
    if (!day.isValid()) return true;
    // An end that is not set leaves that side open. With 1 March to 31 March, 31 March is in and 1
    // April is out.
    return (!from || day >= *from) && (!to || day <= *to);
}

namespace {
// Wraps a plain text date for Period::contains(). The result is always present, so records passed
// through here do not take the absent-date exit.
std::optional<QString> dated(const QString &date)
{
    return date;
}

// Copies add up line by line, while the set keeps a book once: two lines of the same book with 3
// and 2 copies give 5 copies and 1 title.
template <typename Line>
void count(Copies &c, QSet<QString> &titles, const Line &line, const QString &bookId)
{
    c.copies += line.quantity;
    titles.insert(bookId);
}

// Books with no author, or with the placeholder for an unknown one, stay out of the author
// ranking, where they would otherwise be pooled as one person.
bool countsAsAuthor(const QString &author)
{
    return !author.isEmpty() && author != QStringLiteral("غير معروف");
}
// The running counts of one pass over the lists, and the figures they give.
struct StatisticsTally
{
    StatisticsTally(const Inputs &inputs, const Period &within) : in(inputs), period(within) {}

    const Inputs &in;
    const Period &period;
    Figures f;
    QHash<QString, qint64> soldPerBook;
    QHash<QString, qint64> authors;
    QList<QString> authorOrder; // first appearance, so that equal figures rank steadily
    QHash<QString, const PublishingBook *> byId;
    QHash<QString, int> clientCount;
    QHash<QString, double> clientValue;
    QList<QString> clientOrder;

    void indexBooks()
    {
        for (const PublishingBook &b : in.books) {
            // The first book wins when an identifier occurs twice.
            if (!byId.contains(b.id)) byId.insert(b.id, &b);
            if (countsAsAuthor(b.authorName) && !authors.contains(b.authorName)) {
                // Authors start at 0 before any sale is read, so one who sold nothing can still
                // come out as the bottom author.
                authors.insert(b.authorName, 0);
                authorOrder.append(b.authorName);
            }
        }
    }

    // Copies and titles sold, per book, per author and per client.
    void countSales()
    {
        QSet<QString> titles;
        for (const PublishingSalesInvoice &doc : in.sales) {
            if (!period.contains(dated(doc.date))) continue;
            for (const PublishingSaleItem &line : doc.items) {
                count(f.sold, titles, line, line.bookId);
                soldPerBook[line.bookId] += line.quantity;
                // A sold book that is no longer in the list still counts in the copies and titles,
                // but adds to no author.
                if (const PublishingBook *b = byId.value(line.bookId); b && countsAsAuthor(b->authorName))
                    authors[b->authorName] += line.quantity;
            }
            // Invoices without a party name are pooled under the cash label and rank as one
            // client.
            const QString client = doc.partyName.value_or(QStringLiteral("نقدي"));
            // This test must come before the increment, because operator[] creates the entry and
            // the client would then be missing from clientOrder.
            if (!clientCount.contains(client)) clientOrder.append(client);
            clientCount[client] += 1;
            clientValue[client] += doc.netTotal;
        }
        f.sold.titles = int(titles.size());
    }

    // Copies and titles returned by clients, bought, and returned to suppliers.
    void countOtherDocuments()
    {
        QSet<QString> titles;
        for (const PublishingSalesReturn &doc : in.salesReturns) {
            if (!period.contains(dated(doc.date))) continue;
            for (const PublishingReturnItem &line : doc.items)
                count(f.salesReturned, titles, line, line.bookId);
        }
        f.salesReturned.titles = int(titles.size());

        // The set is reused for the next kind of document. Without clearing it, titles of the
        // previous kind would be counted again.
        titles.clear();
        for (const PublishingPurchaseInvoice &doc : in.purchases) {
            if (!period.contains(dated(doc.date))) continue;
            // Purchase lines that name no book are skipped entirely, so their quantity is missing
            // from the copies bought too.
            for (const PublishingPurchaseItem &line : doc.items)
                if (line.bookId && !line.bookId->isEmpty()) count(f.bought, titles, line, *line.bookId);
        }
        f.bought.titles = int(titles.size());

        titles.clear();
        for (const PublishingPurchaseReturn &doc : in.purchaseReturns) {
            if (!period.contains(dated(doc.date))) continue;
            for (const PublishingPurchaseReturnItem &line : doc.items)
                count(f.purchaseReturned, titles, line, line.bookId);
        }
        f.purchaseReturned.titles = int(titles.size());
    }

    // The treasury's income and expenses per currency, the bank's deposits and withdrawals.
    void countMoney()
    {
        QList<HouseTransaction> counted; // movements of any other type are left out
        for (const HouseTransaction &t : in.treasury)
            if (period.contains(dated(t.date))
                && (t.type == HouseTreasury::incomeType || t.type == HouseTreasury::expenseType))
                counted.append(t);
        f.treasury = HouseTreasury::totalsByCurrency(counted);
        for (const BankStatementRow &row : in.bank) {
            // An absent date reads empty: such a row counts only without a period.
            if (!period.contains(row.date.isEmpty() ? std::nullopt : std::optional<QString>(row.date))) continue;
            f.deposits += row.debit;
            f.withdrawals += row.credit;
        }
    }

    void rankBooks()
    {
        QList<BookFigure> perBook;
        perBook.reserve(in.books.size());
        // Books without sales get 0 copies here and so take part in both rankings.
        for (const PublishingBook &b : in.books)
            perBook.append({b.id, soldPerBook.value(b.id)});
        QList<BookFigure> best = perBook;
        std::stable_sort(best.begin(), best.end(),
                         [](const BookFigure &a, const BookFigure &b) { return a.copies > b.copies; });
        f.bestSellers = best.mid(0, 3);
        // Starts again from list order rather than reversing `best`, so ties keep the list's
        // order. Sales of 4, 0, 4, 0 give books 1, 3, 2 as best sellers and 2, 4, 1 as stagnant;
        // in a short list a book can be in both.
        QList<BookFigure> least = perBook;
        std::stable_sort(least.begin(), least.end(),
                         [](const BookFigure &a, const BookFigure &b) { return a.copies < b.copies; });
        f.stagnant = least.mid(0, 3);
    }

    void rankAuthors()
    {
        QList<Ranked> authorList;
        for (const QString &a : authorOrder)
            authorList.append({a, double(authors.value(a))});
        // Without authors both figures stay unset, and first() below would have nothing to return.
        if (authorList.isEmpty()) return;
        QList<Ranked> sorted = authorList;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Ranked &a, const Ranked &b) { return a.value > b.value; });
        f.topAuthor = sorted.first();
        // Sorted afresh for the same reason as the books: with A 5, B 0 and C 0 the bottom author
        // is B, the first to appear.
        std::stable_sort(authorList.begin(), authorList.end(),
                         [](const Ranked &a, const Ranked &b) { return a.value < b.value; });
        f.bottomAuthor = authorList.first();
    }

    void rankClients()
    {
        // Two separate rankings: by number of invoices and by the sum of their net totals.
        QList<Ranked> byCount, byValue;
        for (const QString &c : clientOrder) {
            byCount.append({c, double(clientCount.value(c))});
            byValue.append({c, clientValue.value(c)});
        }
        const auto desc = [](const Ranked &a, const Ranked &b) { return a.value > b.value; };
        std::stable_sort(byCount.begin(), byCount.end(), desc);
        std::stable_sort(byValue.begin(), byValue.end(), desc);
        f.clientsByCount = byCount.mid(0, 3);
        f.clientsByValue = byValue.mid(0, 3);
    }
};
} // namespace

Figures compute(const Inputs &in, const Period &period)
{
    StatisticsTally tally(in, period);
    tally.indexBooks();
    tally.countSales();
    tally.countOtherDocuments();
    tally.countMoney();
    tally.rankBooks();
    tally.rankAuthors();
    tally.rankClients();
    // f is a member, so without the move its lists would be copied on return.
    return std::move(tally.f);
}

QString copiesText(qint64 copies)
{
    return QString::number(copies) + QStringLiteral(" نسخة");
}

QString titlesText(int titles)
{
    return QString::number(titles) + QStringLiteral(" عنوان");
}

QString moneyText(double value)
{
    return moneyText(value, PartyStatement::pounds);
}

QString moneyText(double value, const QString &currency)
{
    return Money::signedFixed(value, 0) + QLatin1Char(' ') + currency;
}

} // namespace CatalogueStatistics
