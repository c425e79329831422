#pragma once
// The login store: the logged-in user, the permission questions the side menu and the
// screens ask, the refusal dialog, and the user accounts of the user-management screen.
#include "models/app_user.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QWidget;
class AppSettingsProvider;

class UserProvider : public QObject
{
    Q_OBJECT
public:
    // `identity` gives the identity store that login loads (the application makes it on the
    // first login); without one, login loads none. Whoever owns that store resets it after
    // loggedOut().
    using IdentitySource = std::function<AppSettingsProvider *()>;
    explicit UserProvider(IdentitySource identity = {}, QObject *parent = nullptr);

    const std::optional<AppUser> &currentUser() const { return m_currentUser; }
    const QList<AppUser> &users() const { return m_users; }
    bool isLoading() const { return m_isLoading; }

    bool usersLoaded() const { return m_usersLoaded; }

    // Logs in, loads the company identity into the store `identity` gives and notifies. A refused login reaches the caller unchanged and keeps the current user.
    QCoro::Task<void> login(QString username, QString password);
    // Forgets the user and the user accounts read under their rights, drops the token and
    // announces loggedOut(); returns at once.
    void logout();

    // False while nobody is logged in; an administrator holds every permission.
    bool hasPermission(const QString &key) const;
    bool isAdmin() const;

    // The refusal dialog "صلاحية محدودة" for the action `what`; returns at once. Defined
    // with the widgets (widgets/permission_denied_dialog.cpp).
    static void showPermissionDeniedDialog(QWidget *context, const QString &what);

    // User accounts. The writes answer an Arabic error text, or none on success.
    QCoro::Task<void> loadUsers();
    QCoro::Task<std::optional<QString>> addUser(AppUser user);
    QCoro::Task<std::optional<QString>> updateUser(AppUser user);
    QCoro::Task<std::optional<QString>> deleteUser(QString id);

signals:
    void changed();
    // After a logout: what was read under the user's rights is to be forgotten.
    void loggedOut();

private:
    std::optional<AppUser> m_currentUser;
    QList<AppUser> m_users;
    bool m_isLoading = false;
    bool m_usersLoaded = false;
    quint64 m_logouts = 0;
    IdentitySource m_identity;
};
