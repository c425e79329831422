#include "providers/user_provider.h"

#include "providers/app_settings_provider.h"
#include "providers/load_failures.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"

#include <QPointer>

UserProvider::UserProvider(IdentitySource identity, QObject *parent) : QObject(parent), m_identity(std::move(identity))
{}

QCoro::Task<void> UserProvider::login(QString username, QString password)
{
    QPointer<UserProvider> self(this);
    AppUser user = co_await ApiSession::login(username, password);
    if (!self) co_return;
    m_currentUser = user;
    // The identity store is created here when no screen has read it yet.
    AppSettingsProvider *identity = m_identity ? m_identity() : nullptr;
    if (identity) co_await identity->loadFromServer();
    if (!self) co_return;
    emit changed();
}

void UserProvider::logout()
{
    m_currentUser.reset();
    // The client drops the token and the database name at once, before it deletes the
    // stored token; starting it before loggedOut() makes the identity store clear the cache
    // under the "anon" prefix, so the cached identity of the database just used stays.
    ApiSession::logout();
    // The accounts were read under the administrator's rights; the next user loads them anew.
    ++m_logouts;
    m_users.clear();
    m_usersLoaded = false;
    emit loggedOut();
    emit changed();
}

bool UserProvider::hasPermission(const QString &key) const
{
    return m_currentUser && m_currentUser->hasPermission(key);
}

bool UserProvider::isAdmin() const
{
    return m_currentUser && m_currentUser->isAdmin();
}

QCoro::Task<void> UserProvider::loadUsers()
{
    QPointer<UserProvider> self(this);
    const quint64 session = m_logouts;
    m_isLoading = true;
    emit changed();
    try {
        QList<AppUser> users = co_await UserAccountsApi::getUsers();
        if (!self) co_return;
        // An answer to the user before a logout is not the next user's.
        if (session == m_logouts) {
            m_users = users;
            m_usersLoaded = true;
        }
    } catch (...) {
        if (!self) co_return;
        logFailure(QStringLiteral("Failed to load users: "), std::current_exception());
    }
    m_isLoading = false;
    emit changed();
}

QCoro::Task<std::optional<QString>> UserProvider::addUser(AppUser user)
{
    QPointer<UserProvider> self(this);
    try {
        co_await UserAccountsApi::addUser(user);
        if (self) co_await loadUsers();
        co_return std::nullopt;
    } catch (...) {
        co_return QStringLiteral("فشل إضافة المستخدم. قد يكون اسم المستخدم موجود بالفعل.");
    }
}

QCoro::Task<std::optional<QString>> UserProvider::updateUser(AppUser user)
{
    QPointer<UserProvider> self(this);
    try {
        co_await UserAccountsApi::updateUser(user);
        if (!self) co_return std::nullopt;
        // A change of one's own account (permissions) takes effect at once.
        if (m_currentUser && m_currentUser->id == user.id) m_currentUser = user;
        co_await loadUsers();
        co_return std::nullopt;
    } catch (...) {
        co_return QStringLiteral("فشل تحديث المستخدم.");
    }
}

QCoro::Task<std::optional<QString>> UserProvider::deleteUser(QString id)
{
    if (m_currentUser && m_currentUser->id == id) co_return QStringLiteral("لا يمكن حذف المستخدم الحالي");
    QPointer<UserProvider> self(this);
    try {
        co_await UserAccountsApi::deleteUser(id);
        if (self) co_await loadUsers();
        co_return std::nullopt;
    } catch (...) {
        co_return QStringLiteral("فشل حذف المستخدم.");
    }
}
