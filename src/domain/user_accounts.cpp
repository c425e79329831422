/*
 * Decides how a user account is labelled, how its permission keys change, and when adding or
 * deleting an account is refused. The functions keep no state: they work on the users and texts
 * handed in, and a refusal comes back as the Arabic message to show, with no value meaning
 * allowed.
 */
#include "domain/user_accounts.h"

#include "domain/permission_catalogue.h"

namespace UserAccounts {

QString shownName(const AppUser &user)
{
    return user.displayName.isEmpty() ? user.username : user.displayName;
}

QString badgeLetter(const AppUser &user)
{
    // Trimmed so that a leading space does not become the badge.
    const QString name = shownName(user).trimmed();
    if (name.isEmpty()) return QStringLiteral("?");
    // A letter outside the basic plane is two code units.
    return name.at(0).isHighSurrogate() && name.size() > 1 ? name.left(2) : name.left(1);
}

QString roleTag(const AppUser &user)
{
    return user.isAdmin() ? QStringLiteral("مدير النظام") : QStringLiteral("محرر");
}

QStringList withKey(QStringList keys, const QString &key, bool on)
{
    if (on) {
        if (!keys.contains(key)) keys.append(key);
    } else {
        keys.removeAll(key);
    }
    return keys;
}

QStringList allKeys()
{
    QStringList keys;
    for (const Permissions::Entry &entry : Permissions::catalogue())
        keys.append(entry.key);
    return keys;
}

bool isLastActiveAdministrator(const QList<AppUser> &users, const QString &id)
{
    bool isActiveAdmin = false;
    int activeAdmins = 0;
    for (const AppUser &user : users) {
        // Inactive administrators do not count, so one active and one inactive administrator still
        // leave the active one protected.
        if (!user.isAdmin() || !user.isActive) continue;
        ++activeAdmins;
        if (user.id == id) isActiveAdmin = true;
    }
    return isActiveAdmin && activeAdmins == 1;
}

std::optional<QString> deleteRefusal(const QList<AppUser> &users, const QString &id, const QString &currentUserId)
{
    // Tested first, so a sole administrator deleting their own account gets this message and not
    // the next one.
    if (id == currentUserId) return QStringLiteral("لا يمكن حذف المستخدم الحالي");
    if (isLastActiveAdministrator(users, id)) return QStringLiteral("لا يمكن حذف آخر مدير نشط في النظام");
    return std::nullopt;
}

std::optional<QString> checkNewUser(const QString &username, const QString &password)
{
    // Trimming serves the test only: blanks alone are refused, but the caller's texts are not
    // changed.
    if (username.trimmed().isEmpty() || password.trimmed().isEmpty())
        return QStringLiteral("اسم المستخدم وكلمة المرور إلزاميان");
    return std::nullopt;
}

} // namespace UserAccounts
