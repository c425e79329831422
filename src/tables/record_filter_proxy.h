#pragma once
// Filtering and sorting of a RecordTableModel (or any table whose cells answer
// RecordRoles::SortKey) by the rules of domain/list_filters.h: a typed search over chosen
// columns, a range of days over a date column, one chosen value per choice column, and a
// screen's own row rule. A row is shown when it passes all of them.
//
// Sorting reads each column's sort keys once per sort (50,000 rows sort in a few tens of
// milliseconds) and keeps equal rows in list order.
#include "domain/list_filters.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSortFilterProxyModel>
#include <functional>
#include <optional>
#include <vector>

class RecordFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit RecordFilterProxy(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *model) override;

    // Search over the texts of these columns.
    void setSearchColumns(QList<int> columns);
    void setSearchText(const QString &typed);
    QString searchText() const { return m_search.text(); }

    // The column whose sort key is the row's day: a QDate, or a stored date text.
    void setDateColumn(int column);
    void setDateRange(const Filters::DateRange &range);

    // Rows whose text in `column` equals `value`; none: no condition on that column.
    void setChoice(int column, const std::optional<QString> &value);

    // A screen's own rule, asked with the source row; empty: none.
    void setRowPredicate(std::function<bool(int sourceRow)> predicate);
    // Asks the filters again (after the screen's rule changed its mind).
    void refilter();

    // The source row of a row of this proxy, -1 when out of range.
    int sourceRow(int proxyRow) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    struct SortKey
    {
        enum Kind : quint8 { Null, Number, Text } kind = Null;
        double number = 0;
        QString text;
    };
    static SortKey keyOf(const QVariant &value);
    // The filters asked again for every row, announced as one change of layout.
    void refilterRows();
    void dropSortKeys() const;
    void buildSortKeys(int column) const;

    Filters::SearchQuery m_search;
    QList<int> m_searchColumns;
    int m_dateColumn = -1;
    Filters::DateRange m_range;
    QHash<int, QString> m_choices;
    std::function<bool(int)> m_predicate;

    mutable std::vector<SortKey> m_sortKeys;
    // The search columns' texts of each source row, case-folded and joined, made on the
    // first search after a change, so that a keystroke is one scan of prepared texts.
    mutable std::vector<QString> m_searchTexts;
    QString m_foldedSearch;
    mutable int m_sortKeysColumn = -1;
    QList<QMetaObject::Connection> m_sourceConnections;
};
