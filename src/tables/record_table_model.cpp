/*
 * Supplies what does not depend on the record type: names for custom roles, added to Qt's own, and
 * flags that let cells be selected but not edited.
 */
#include "tables/record_table_model.h"

QHash<int, QByteArray> RecordTableModelBase::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(RecordRoles::SortKey, "sortKey");
    names.insert(RecordRoles::TextColor, "textColor");
    names.insert(RecordRoles::Icon, "icon");
    names.insert(RecordRoles::IconColor, "iconColor");
    names.insert(RecordRoles::SecondLineColor, "secondLineColor");
    names.insert(RecordRoles::ChipColor, "chipColor");
    return names;
}

Qt::ItemFlags RecordTableModelBase::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    // Every cell is a leaf, so views need not look for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
