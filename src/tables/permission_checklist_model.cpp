/*
 * Presents the permission catalogue as a checklist for one set of keys. Rows come straight from
 * the catalogue, and a box is ticked when the row's key is in the held list. A user's tick is sent
 * out as toggled, and the owner answers with setKeys, which redraws the boxes.
 */
#include "tables/permission_checklist_model.h"

#include "domain/permission_catalogue.h"

PermissionChecklistModel::PermissionChecklistModel(QObject *parent) : QAbstractTableModel(parent) {}

void PermissionChecklistModel::setKeys(const QStringList &keys)
{
    // The lists are compared in order, so the same keys in another order still count as a change
    // and repaint the boxes.
    if (keys == m_keys) return;
    m_keys = keys;
    // The rows depend on the catalogue alone, so new keys touch nothing but the check state of the
    // label column.
    if (rowCount() > 0) emit dataChanged(index(0, Label), index(rowCount() - 1, Label), {Qt::CheckStateRole});
}

// Answers a null string for a row outside the catalogue, so callers need no range check of their
// own.
QString PermissionChecklistModel::keyAt(int row) const
{
    const QList<Permissions::Entry> &entries = Permissions::catalogue();
    return row >= 0 && row < entries.size() ? entries.at(row).key : QString();
}

int PermissionChecklistModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Permissions::catalogue().size());
}

int PermissionChecklistModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PermissionChecklistModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Permissions::Entry &entry = Permissions::catalogue().at(index.row());
    if (index.column() == Number) {
        // Western digits, as the rest of the program writes numbers.
        if (role == Qt::DisplayRole) return QString::number(index.row() + 1);
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(int(Qt::AlignCenter));
        // Leaves the number column without a check box or tooltip; both belong to the label.
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return entry.label;
    case Qt::CheckStateRole: return m_keys.contains(entry.key) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole: return entry.key;
    default: return {};
    }
}

QVariant PermissionChecklistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == Number) return QStringLiteral("#");
    if (section == Label) return QStringLiteral("الصلاحية");
    return {};
}

Qt::ItemFlags PermissionChecklistModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Label) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool PermissionChecklistModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != Label) return false;
    // Just a full check counts as on; a partial check is read as off.
    const bool on = value.toInt() == Qt::Checked;
    const QString key = keyAt(index.row());
    // A request for the state already shown is dropped without a signal, so toggled means a real
    // difference from the held keys.
    if (on == m_keys.contains(key)) return false;
    emit toggled(key, on);
    // True means the request was passed on. m_keys is unchanged and no dataChanged is emitted
    // here; the box follows when setKeys is called.
    return true;
}
