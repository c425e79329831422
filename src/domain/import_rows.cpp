/*
 * Turns one spreadsheet row, given as cell texts, into the map an importer reads, or into none
 * when a required cell is absent. Each row function first runs its skip test and then builds the
 * map by fixed column index. The helpers sort a cell into missing, empty or filled, and the row
 * functions differ mainly in how they treat the first two. Number cells go through the strict text
 * readers, so a bad number becomes a default and does not reject the row. Nothing is kept between
 * calls.
 */
#include "domain/import_rows.h"

#include <QRegularExpression>
#include <cmath>

namespace ImportRows {
namespace {

enum class State { Missing, Empty, Value };

// `column` must not be negative: only the upper end is checked here. A cell holding the text ""
// still counts as Value, because only the optional is looked at.
State state(const Cells &cells, int column)
{
    if (column >= cells.size()) return State::Missing;
    return cells.at(column) ? State::Value : State::Empty;
}

// The cell's text; "" when it is missing or empty.
QString textOf(const Cells &cells, int column)
{
    return state(cells, column) == State::Value ? *cells.at(column) : QString();
}

// An invalid QVariant marks "no value", so importers can tell it from a text that is "".
QVariant textOrNone(const Cells &cells, int column)
{
    return state(cells, column) == State::Value ? QVariant(*cells.at(column)) : QVariant();
}

// Books: none when the cell is empty, "" when it is missing.
QVariant bookText(const Cells &cells, int column)
{
    switch (state(cells, column)) {
    case State::Missing: return QString();
    case State::Empty: return QVariant();
    case State::Value: return *cells.at(column);
    }
    // The switch handles all three states; this return only closes the path after it.
    return QVariant();
}

// The cell read as an integer; `emptyAs` stands for an empty cell, `fallback` for a missing
// cell or a text that is no integer.
int integerOf(const Cells &cells, int column, const QString &emptyAs, int fallback)
{
    switch (state(cells, column)) {
    case State::Missing: return fallback;
    // A null `emptyAs` holds no digit, so readInteger gives none and an empty cell ends up with
    // `fallback`, just like a missing one.
    case State::Empty: return readInteger(emptyAs).value_or(fallback);
    case State::Value: return readInteger(*cells.at(column)).value_or(fallback);
    }
    return fallback;
}

// Same three-way choice as integerOf, with readReal: "12.5" gives 12.5, while "1,500" gives
// `fallback`.
double realOf(const Cells &cells, int column, const QString &emptyAs, double fallback)
{
    switch (state(cells, column)) {
    case State::Missing: return fallback;
    case State::Empty: return readReal(emptyAs).value_or(fallback);
    case State::Value: return readReal(*cells.at(column)).value_or(fallback);
    }
    return fallback;
}

bool firstCellMissingOrEmpty(const Cells &cells)
{
    return cells.isEmpty() || state(cells, 0) != State::Value;
}

} // namespace

QString rowLabel(const QString &sheet, int rowNumber)
{
    return QStringLiteral("الورقة \"%1\" - الصف %2").arg(sheet).arg(rowNumber);
}

std::optional<int> readInteger(const QString &text)
{
    // Checked before conversion so that only ASCII digits with an optional sign get through.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok);
    // The pattern does not limit the size: "3000000000" matches it but overflows int, so toInt
    // clears `ok` and the result is none.
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<double> readReal(const QString &text)
{
    // Plain decimal notation only: a thousands separator makes the text no number.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // "5." and ".5" pass the pattern and are read; "1e400" passes it too but exceeds double, so it
    // gives none.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<QVariantMap> salesItem(const Cells &cells)
{
    if (firstCellMissingOrEmpty(cells)) return std::nullopt;
    return QVariantMap{
        {QStringLiteral("bookName"), textOf(cells, 0)},
        {QStringLiteral("quantity"), integerOf(cells, 1, QStringLiteral("1"), 1)},
    };
}

// An empty and a missing quantity both become 1, and so does "3.5". A readable "0" or "-2" is kept
// as it is; no range is enforced here.
std::optional<QVariantMap> purchaseItem(const Cells &cells)
{
    if (firstCellMissingOrEmpty(cells)) return std::nullopt;
    return QVariantMap{
        {QStringLiteral("bookName"), textOf(cells, 0)},
        {QStringLiteral("authorName"), textOf(cells, 1)},
        {QStringLiteral("categoryName"), textOf(cells, 2)},
        {QStringLiteral("quantity"), integerOf(cells, 3, QString(), 1)},
        {QStringLiteral("price"), realOf(cells, 4, QString(), 0)},
        {QStringLiteral("publicationYear"), textOf(cells, 5)},
        {QStringLiteral("sellingPrice"), realOf(cells, 6, QString(), 0)},
        {QStringLiteral("depositNumber"), textOf(cells, 7)},
        {QStringLiteral("isbn"), textOf(cells, 8)},
        {QStringLiteral("publisherName"), textOf(cells, 9)},
    };
}

// A short row is accepted once column C has a value. With exactly three cells the author is ""
// because its cell is missing; with a fourth cell that is empty, the author is none.
std::optional<QVariantMap> book(const Cells &cells)
{
    if (cells.size() < 3 || state(cells, 2) != State::Value) return std::nullopt;
    return QVariantMap{
        {QStringLiteral("publisherName"), textOrNone(cells, 0)},
        {QStringLiteral("categoryName"), textOrNone(cells, 1)},
        {QStringLiteral("bookName"), textOf(cells, 2)},
        {QStringLiteral("authorName"), bookText(cells, 3)},
        {QStringLiteral("publicationYear"), bookText(cells, 4)},
        {QStringLiteral("price"), realOf(cells, 5, QStringLiteral("0"), 0)},
        {QStringLiteral("cost"), realOf(cells, 6, QStringLiteral("0"), 0)},
        {QStringLiteral("depositNumber"), bookText(cells, 7)},
        {QStringLiteral("isbn"), bookText(cells, 8)},
        {QStringLiteral("quantity"), integerOf(cells, 9, QStringLiteral("0"), 0)},
    };
}

std::optional<QVariantMap> client(const Cells &cells)
{
    if (firstCellMissingOrEmpty(cells)) return std::nullopt;
    // Compared with the untrimmed cell text, so a blank before or after the word makes the flag
    // false.
    const QString yes = QStringLiteral("نعم");
    return QVariantMap{
        {QStringLiteral("companyName"), textOf(cells, 0)},
        {QStringLiteral("managerName"), textOf(cells, 1)},
        {QStringLiteral("address"), textOrNone(cells, 2)},
        {QStringLiteral("landline"), textOrNone(cells, 3)},
        {QStringLiteral("mobile1"), textOf(cells, 4)},
        {QStringLiteral("isWhatsApp1"), state(cells, 5) == State::Value && textOf(cells, 5) == yes},
        {QStringLiteral("mobile2"), textOrNone(cells, 6)},
        {QStringLiteral("isWhatsApp2"), state(cells, 7) == State::Value && textOf(cells, 7) == yes},
    };
}

std::optional<QVariantMap> account(const Cells &cells)
{
    // Tested before trimming: a code of one blank is accepted and becomes "".
    if (textOf(cells, 0).isEmpty() || textOf(cells, 1).isEmpty()) return std::nullopt;
    // The default type applies only when the cell has no value. A cell of blanks has one, so it is
    // trimmed to "" and the default is not used.
    return QVariantMap{
        {QStringLiteral("code"), textOf(cells, 0).trimmed()},
        {QStringLiteral("name"), textOf(cells, 1).trimmed()},
        {QStringLiteral("type"),
         state(cells, 2) == State::Value ? textOf(cells, 2).trimmed() : QStringLiteral("الأصول")},
        {QStringLiteral("parentCode"), textOf(cells, 3).trimmed()},
    };
}

} // namespace ImportRows
