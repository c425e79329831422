#pragma once
// The rules list screens filter by: a typed search, a range of days, a chosen value. The
// table proxy (tables/record_filter_proxy.h) applies them row by row.
#include <QDate>
#include <QString>
#include <optional>

namespace Filters {

// What the user typed in a search field, trimmed. Empty matches every row; otherwise a
// value matches when it contains the query, letter case ignored.
class SearchQuery
{
public:
    SearchQuery() = default;
    explicit SearchQuery(const QString &typed) : m_text(typed.trimmed()) {}

    const QString &text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool matches(const QString &value) const { return m_text.isEmpty() || value.contains(m_text, Qt::CaseInsensitive); }

private:
    QString m_text;
};

// The day part of a stored date text as it is shown: the text before its first blank, the
// whole text without one ("2024-03-05 14:30" gives "2024-03-05").
QString dayText(const QString &dateText);

// The day of a stored date text: the part before the first blank, read as "yyyy-MM-dd"
// ("2024-03-05 14:30" and "2024-03-05" give 5 March 2024). An invalid date when it cannot
// be read.
QDate dayOf(const QString &dateText);

// Days from `from` to `to`, both counted. A missing bound leaves that side open; a day that
// could not be read (invalid) is always inside, so that a damaged record never disappears.
struct DateRange
{
    std::optional<QDate> from{};
    std::optional<QDate> to{};

    bool isOpen() const { return !from && !to; }
    bool contains(const QDate &day) const;

    // The range of the document lists: it filters only when both days are chosen.
    static DateRange bothOrNone(const std::optional<QDate> &from, const std::optional<QDate> &to);
};

// A value passes a choice when nothing is chosen or it equals the choice exactly.
inline bool matchesChoice(const QString &value, const std::optional<QString> &chosen)
{
    return !chosen || value == *chosen;
}

} // namespace Filters
