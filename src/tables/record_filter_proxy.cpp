/*
 * Filters and sorts a table through two caches: prepared search texts per source row, and sort
 * keys for one column. Both are filled on first need inside const methods, which is why they are
 * mutable, and signals of change from the source model empty them. The setters store a condition
 * and have the rows filtered again, in some cases only when the result can differ. The caches are
 * indexed by source row, so they hold only while the source rows stay as they were read.
 */
#include "tables/record_filter_proxy.h"

#include "tables/record_table_model.h"

#include <QDateTime>

RecordFilterProxy::RecordFilterProxy(QObject *parent) : QSortFilterProxyModel(parent)
{
    // lessThan uses its prepared keys only under this role; with another sort role it falls back
    // to Qt's comparison.
    setSortRole(RecordRoles::SortKey);
}

void RecordFilterProxy::setSourceModel(QAbstractItemModel *model)
{
    // Only the connections made here are cut; those of the base class are left to its own
    // setSourceModel.
    for (const QMetaObject::Connection &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    dropSortKeys();
    // Connected before the proxy's own handlers, so that a re-sort after a change never
    // reads the keys of the old rows.
    if (model) {
        // Hooked to the signals before and after a change: a read between the two could refill a
        // cache from rows about to move, and the second signal empties it again.
        const auto drop = [this] { dropSortKeys(); };
        m_sourceConnections = {
            connect(model, &QAbstractItemModel::modelAboutToBeReset, this, drop),
            connect(model, &QAbstractItemModel::modelReset, this, drop),
            connect(model, &QAbstractItemModel::dataChanged, this, drop),
            connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, drop),
            connect(model, &QAbstractItemModel::rowsInserted, this, drop),
            connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, drop),
            connect(model, &QAbstractItemModel::rowsRemoved, this, drop),
            connect(model, &QAbstractItemModel::rowsMoved, this, drop),
            connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, drop),
            connect(model, &QAbstractItemModel::layoutChanged, this, drop),
        };
    }
    QSortFilterProxyModel::setSourceModel(model);
}

void RecordFilterProxy::setSearchColumns(QList<int> columns)
{
    m_searchColumns = std::move(columns);
    // The prepared texts hold the old columns, and their row count would still match, so they must
    // be cleared by hand.
    m_searchTexts.clear();
    if (!m_search.isEmpty()) refilterRows();
}

void RecordFilterProxy::setSearchText(const QString &typed)
{
    Filters::SearchQuery query(typed);
    // Compares the query's text, not the raw typing, so input that leads to the same query costs
    // no new filtering.
    if (query.text() == m_search.text()) return;
    m_search = std::move(query);
    // Folded once here because each row's prepared text is folded too; the row test is then a
    // plain substring search.
    m_foldedSearch = m_search.text().toCaseFolded();
    refilterRows();
}

void RecordFilterProxy::setDateColumn(int column)
{
    m_dateColumn = column;
    // An open range lets each row through whatever the column, so nothing needs filtering until a
    // range is set.
    if (!m_range.isOpen()) refilterRows();
}

void RecordFilterProxy::setDateRange(const Filters::DateRange &range)
{
    m_range = range;
    refilterRows();
}

// One value per column: a new choice replaces the old one, while conditions on different columns
// must all hold.
void RecordFilterProxy::setChoice(int column, const std::optional<QString> &value)
{
    if (value)
        m_choices.insert(column, *value);
    else
        m_choices.remove(column);
    refilterRows();
}

void RecordFilterProxy::setRowPredicate(std::function<bool(int)> predicate)
{
    m_predicate = std::move(predicate);
    refilterRows();
}

void RecordFilterProxy::refilter()
{
    refilterRows();
}

void RecordFilterProxy::refilterRows()
{
    // Qt's own row refilter announces every run of removed or inserted rows apart, and a
    // view walks all its header sections for each: a filter keeping scattered rows of 50,000
    // made a thousand runs and took a quarter of a second. One change of layout is walked
    // once; the selection and the current row are kept where their rows stay.
    invalidate();
}

int RecordFilterProxy::sourceRow(int proxyRow) const
{
    if (proxyRow < 0 || proxyRow >= rowCount()) return -1;
    return mapToSource(index(proxyRow, 0)).row();
}

// Runs the search, the day range, the choices and the predicate in turn and stops at the first
// that fails, so the predicate is asked only about rows that passed the rest.
bool RecordFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QAbstractItemModel *source = sourceModel();
    if (!m_search.isEmpty() && !m_searchColumns.isEmpty()) {
        const int rows = source->rowCount(sourceParent);
        // A size that differs from the row count marks the texts as missing, and they are then
        // made for all rows at once. Cells "Ali" and "Cairo" become "ali", a break, "cairo" and a
        // break, so a search for "alic" does not match.
        if (int(m_searchTexts.size()) != rows) {
            m_searchTexts.clear();
            m_searchTexts.reserve(std::size_t(rows));
            for (int row = 0; row < rows; ++row) {
                QString joined;
                for (int column : m_searchColumns) {
                    // A line break never comes from a search field: no match spans two cells.
                    joined += source->data(source->index(row, column, sourceParent)).toString().toCaseFolded();
                    joined += QLatin1Char('\n');
                }
                m_searchTexts.push_back(std::move(joined));
            }
        }
        if (!m_searchTexts[std::size_t(sourceRow)].contains(m_foldedSearch)) return false;
    }
    if (m_dateColumn >= 0 && !m_range.isOpen()) {
        const QVariant key = source->data(source->index(sourceRow, m_dateColumn, sourceParent), RecordRoles::SortKey);
        // A QDate is taken as it is; other keys are read as text and turned into a day.
        const QDate day = key.metaType().id() == QMetaType::QDate ? key.toDate() : Filters::dayOf(key.toString());
        if (!m_range.contains(day)) return false;
    }
    for (auto it = m_choices.cbegin(); it != m_choices.cend(); ++it) {
        const QString text = source->data(source->index(sourceRow, it.key(), sourceParent)).toString();
        if (!Filters::matchesChoice(text, it.value())) return false;
    }
    return !m_predicate || m_predicate(sourceRow);
}

// Reduces a cell's value to a kind with a number or a text, so that sorting compares plain fields
// instead of variants. An invalid variant stays Null, while an empty string is still Text.
RecordFilterProxy::SortKey RecordFilterProxy::keyOf(const QVariant &value)
{
    SortKey key;
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: break;
    case QMetaType::QDate:
        key.kind = SortKey::Number;
        // Days become Julian day numbers, which grow by one per day: 1 January 2000 is 2451545.
        key.number = double(value.toDate().toJulianDay());
        break;
    case QMetaType::QDateTime:
        key.kind = SortKey::Number;
        key.number = double(value.toDateTime().toMSecsSinceEpoch());
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        key.kind = SortKey::Number;
        key.number = value.toDouble();
        break;
    default:
        key.kind = SortKey::Text;
        key.text = value.toString();
        break;
    }
    return key;
}

void RecordFilterProxy::dropSortKeys() const
{
    m_sortKeys.clear();
    // No real column is -1, so the next comparison rebuilds the keys even if the row count is the
    // same as before.
    m_sortKeysColumn = -1;
    m_searchTexts.clear();
}

// Reads each top-level row once. Sorting 50,000 rows takes roughly 780,000 comparisons, and
// without the keys each would ask the source for two values.
void RecordFilterProxy::buildSortKeys(int column) const
{
    const QAbstractItemModel *source = sourceModel();
    const int rows = source->rowCount();
    m_sortKeys.clear();
    m_sortKeys.reserve(rows);
    for (int row = 0; row < rows; ++row)
        m_sortKeys.push_back(keyOf(source->data(source->index(row, column), sortRole())));
    m_sortKeysColumn = column;
}

bool RecordFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.parent().isValid() || sortRole() != RecordRoles::SortKey)
        return QSortFilterProxyModel::lessThan(left, right);
    // Built by the first comparison of a sort and reused by the rest; a different column or row
    // count brings a rebuild.
    if (m_sortKeysColumn != left.column() || qsizetype(m_sortKeys.size()) != sourceModel()->rowCount())
        buildSortKeys(left.column());
    const SortKey &a = m_sortKeys[left.row()];
    const SortKey &b = m_sortKeys[right.row()];
    // Null comes before everything else, and two nulls answer false both ways, which makes them
    // equal as a strict ordering requires. Ascending, the order is null, 3, 12, then the text
    // "10".
    if (a.kind == SortKey::Null || b.kind == SortKey::Null) return a.kind == SortKey::Null && b.kind != SortKey::Null;
    if (a.kind == SortKey::Number && b.kind == SortKey::Number) return a.number < b.number;
    if (a.kind == SortKey::Number) return true; // numbers before texts
    if (b.kind == SortKey::Number) return false;
    // Compares by character code under the proxy's case setting, so Qt's locale-aware sort option
    // has no effect on this path.
    return a.text.compare(b.text, sortCaseSensitivity()) < 0;
}
