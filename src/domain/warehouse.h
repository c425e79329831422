#pragma once
// The book warehouse's figures and rules: totals over the catalogue, the filters of the
// table and the report, the choice lists, the way prices are written, and the checks and
// building of a book from the book form's texts.
#include "models/publishing_book_model.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Warehouse {

struct Totals
{
    int books = 0;
    qint64 copies = 0;
    double costValue = 0; // sum of cost × quantity, unrounded
    double saleValue = 0; // sum of quantity × price, unrounded
    double profit() const { return saleValue - costValue; }
};
// Over every book given, in list order.
Totals totals(const QList<PublishingBook> &books);

// Whole pounds (halves away from zero) followed by " ج.م".
QString pounds(double value);

// The optional table columns, in the order of their chips.
QStringList optionalColumns();

struct Filter
{
    std::optional<QString> categoryId{};
    std::optional<QString> author{};
    std::optional<QString> year{};
    std::optional<QString> publisher{};
    QString search{}; // as typed, not trimmed
};

// The four choices (category, author, year, publisher); a book without a category or a
// publisher fails a choice of them.
bool passesChoices(const PublishingBook &book, const Filter &filter);
// The search: the lower-cased name contains the lower-cased text, or the ISBN or deposit
// number contains the text as typed.
bool passesSearch(const PublishingBook &book, const QString &search);
inline bool passes(const PublishingBook &book, const Filter &filter)
{
    return passesChoices(book, filter) && passesSearch(book, filter.search);
}
// The books of the report: the choices apply, the search does not.
QList<PublishingBook> reportBooks(const QList<PublishingBook> &books, const Filter &filter);

// Distinct non-empty values, compared as UTF-16 texts: authors and publishers ascending,
// years descending (999 before 2024 before 2023).
QStringList authors(const QList<PublishingBook> &books);
QStringList publishers(const QList<PublishingBook> &books);
QStringList years(const QList<PublishingBook> &books);

// The name of the first category with the id, or none.
std::optional<QString> categoryName(const QList<BookCategory> &categories, const std::optional<QString> &id);

// A cover is shown only from an existing local file: a network share, an address or a
// device path never is.
bool isLocalCoverPath(const QString &path);

// ---- the warehouse report ----
// The report's columns from the left edge to the right, in their fixed order: the chosen
// optional ones among the seven names (others ignored) and the five always printed.
QStringList reportColumns(const QStringList &chosen);
// A book's cells under those columns: absent texts as "-", amounts in whole pounds.
QStringList reportCells(const PublishingBook &book, const QStringList &columns);
// "تقرير مخزن الكتب"'s subtitle: "كافة الكتب" or "التصنيف: " and the name.
QString reportSubtitle(const std::optional<QString> &categoryName);

// ---- the book form ----
struct BookFormInput
{
    std::optional<QString> categoryId{};
    QString bookName{};
    QString authorName{};
    QString publicationYear{};
    QString price{};
    QString cost{};
    QString depositNumber{};
    QString isbn{};
    QString publisher{};
    QString quantity{};
    std::optional<QString> coverPath{};
};

// The form's own checks, in order: category, name, author, price above zero, a cost that is
// a number and a stock that is a whole number when typed. The first failing message, or none.
std::optional<QString> checkBookForm(const BookFormInput &input);
// The price text read as a finite number; none when it is not one.
std::optional<double> readNumber(const QString &text);
// The book the form saves, with the identifier given (the edited book's, or a new one).
PublishingBook buildBook(const BookFormInput &input, const QString &id, const QList<BookCategory> &categories);
// The form's texts for an edited book (price and cost as Money::shortest).
BookFormInput formOf(const PublishingBook &book);

} // namespace Warehouse
