#pragma once
// A list of backups as the backups tab shows it: name, details line and three row actions
// (download, restore, delete) drawn in the last column. Enter downloads the current row
// and Delete deletes it, as the mouse does on the icons.
#include "domain/backup_format.h"
#include "tables/record_table_model.h"

#include <QTableView>
#include <functional>

class BackupList : public QTableView
{
    Q_OBJECT
public:
    enum Action { Download = 0, Restore = 1, Delete = 2 };

    // `details` writes the line under the name; `restoreTip` is the restore icon's tooltip.
    BackupList(std::function<QString(const BackupEntry &)> details, const QString &restoreTip,
               QWidget *parent = nullptr);

    void setEntries(const QList<BackupEntry> &entries);
    const QList<BackupEntry> &entries() const { return m_model.records(); }
    // Runs an action on a row as a click on its icon does.
    void trigger(int row, Action action);

signals:
    void actionTriggered(const BackupEntry &entry, BackupList::Action action);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    RecordTableModel<BackupEntry> m_model;
};
