#pragma once
// The permission checklist of one account: a row per catalogue entry in its order, the
// entry's number (1 to 39) and its label with a check box ticked when the account holds the
// key. A tick by the user is announced (toggled); the shown set changes only by setKeys.
#include <QAbstractTableModel>
#include <QStringList>

class PermissionChecklistModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Number, Label };

    explicit PermissionChecklistModel(QObject *parent = nullptr);

    void setKeys(const QStringList &keys);
    const QStringList &keys() const { return m_keys; }
    QString keyAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A check-state change of a label cell emits toggled and keeps the shown set.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void toggled(const QString &key, bool on);

private:
    QStringList m_keys;
};
