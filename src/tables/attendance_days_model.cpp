/*
 * Shows a span of a month's days as a three-column table with a tick for presence. Rows are
 * computed from the span and the month, not stored, and the ticks come from a set of day numbers.
 * A click travels out as toggleRequested and comes back through setPresentDays, so the view shows
 * what the owner last handed in.
 */
#include "tables/attendance_days_model.h"

#include "domain/staff_rules.h"

AttendanceDaysModel::AttendanceDaysModel(int first, int last, QObject *parent)
    : QAbstractTableModel(parent), m_first(first), m_last(last)
{}

// A full reset, because another month can change the number of rows as well as their texts.
void AttendanceDaysModel::setMonth(const StaffDues::Month &month, const QSet<int> &presentDays)
{
    beginResetModel();
    m_month = month;
    m_present = presentDays;
    endResetModel();
}

// For the month already shown: the rows stay and just the tick column is announced, which spares
// the view a reset.
void AttendanceDaysModel::setPresentDays(const QSet<int> &presentDays)
{
    m_present = presentDays;
    if (rowCount() > 0) emit dataChanged(index(0, Present), index(rowCount() - 1, Present));
}

int AttendanceDaysModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid()) return 0;
    // With days 21 to 31 and a month of 28, min(31, 28) - 21 + 1 gives 8 rows. A month that ends
    // before the first day would give a negative count, hence the floor of 0.
    return std::max(0, std::min(m_last, m_month.dayCount()) - m_first + 1);
}

int AttendanceDaysModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant AttendanceDaysModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const int day = dayOfRow(index.row());
    const bool present = m_present.contains(day);
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == Number) return QString::number(day);
        if (index.column() == Weekday)
            return StaffRules::weekdayName(m_month.day(day)) + QLatin1Char(' ') + QString::number(day);
        // The tick column has no text, just its check state.
        return {};
    case Qt::CheckStateRole:
        if (index.column() == Present) return int(present ? Qt::Checked : Qt::Unchecked);
        return {};
    case Qt::TextAlignmentRole: return QVariant::fromValue(int(Qt::AlignCenter));
    default: return {};
    }
}

QVariant AttendanceDaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case Number: return QStringLiteral("م");
    case Weekday: return QStringLiteral("اليوم");
    case Present: return QStringLiteral("حضور");
    default: return {};
    }
}

Qt::ItemFlags AttendanceDaysModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Present) f |= Qt::ItemIsUserCheckable;
    return f;
}

// The incoming value is ignored, since the signal asks for a toggle of the day, not for a given
// state. False tells the view that nothing was stored, and the old tick stays until
// setPresentDays.
bool AttendanceDaysModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (role == Qt::CheckStateRole && index.isValid() && index.column() == Present)
        emit toggleRequested(dayOfRow(index.row()));
    return false;
}
