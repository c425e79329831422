#pragma once
// Screen "إدارة المستخدمين" (administrators only): the accounts in the store's order, the
// add-user dialog, and for the chosen account its permission checklist (editors) or the
// administrator's note, with its delete action. Each tick saves the account's permissions
// at once; ticks made while an earlier save runs are sent after it, so none is lost.
#include "models/app_user.h"
#include "tables/record_table_model.h"
#include "widgets/app_dialog.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QSet>

class PermissionChecklistModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class UserProvider;

class UserManagementPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit UserManagementPage(UserProvider *users, QWidget *parent = nullptr);

    QTableView *userTable() const { return m_table; }
    QPushButton *addUserButton() const { return m_add; }
    QLabel *emptyText() const { return m_empty; }
    // The chosen account's panel.
    QLabel *detailTitle() const { return m_detailTitle; }
    QLabel *adminNote() const { return m_adminNote; }
    QWidget *permissionArea() const { return m_permissionArea; }
    PermissionChecklistModel *checklistModel() const { return m_checklistModel; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    QPushButton *removeAllButton() const { return m_removeAll; }
    QPushButton *deleteButton() const { return m_delete; }
    // The add-user dialog while it is open.
    AppDialog *userDialog() const { return m_dialog; }

    // Makes the account of that id the chosen one (false when it is not listed).
    bool selectUser(const QString &id);
    std::optional<AppUser> selectedUser() const;
    // The permission set the chosen account will have once the saves under way are done.
    QStringList shownKeys() const;

    void showUserDialog();
    QCoro::Task<void> confirmDelete(AppUser user);
    // Ticks or clears one key of the chosen account; "تحديد الكل" / "إزالة الكل".
    void setPermission(const QString &key, bool on);
    void setAllPermissions(bool on);
    // True while saves of an account's permissions are under way.
    bool isSaving(const QString &id) const { return m_saving.contains(id); }

private:
    QWidget *buildUsersView();
    QWidget *buildDetail(QWidget *parent);
    QWidget *buildPermissionArea(QWidget *parent);
    void connectControls();
    void render();
    void renderDetail();
    void want(const AppUser &user, const QStringList &keys);
    QCoro::Task<void> sendPermissions(QString id);
    // `id`: the dialog's new user, the same on every press so that a press after an unknown
    // outcome cannot add the user twice.
    QCoro::Task<void> addUser(QPointer<AppDialog> dialog, QLineEdit *name, QLineEdit *username, QLineEdit *password,
                              QString id);

    UserProvider *m_store;
    RecordTableModel<AppUser> m_model;
    QString m_selectedId;
    // Per account: the set last ticked on the screen and not yet stored.
    QHash<QString, QStringList> m_wanted;
    QSet<QString> m_saving;

    QStackedWidget *m_stack;
    QPushButton *m_add;
    QLabel *m_empty;
    QTableView *m_table;
    QWidget *m_detail;
    QLabel *m_detailTitle;
    QLabel *m_adminNote;
    QWidget *m_permissionArea;
    QPushButton *m_selectAll;
    QPushButton *m_removeAll;
    QTableView *m_checklist;
    PermissionChecklistModel *m_checklistModel;
    QPushButton *m_delete;
    QPointer<AppDialog> m_dialog;
};
