#pragma once
// Rules of the user accounts screen: how an account is named, how a tick changes its
// permission set, and which accounts may not be deleted.
#include "models/app_user.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace UserAccounts {

// The display name, else the user name.
QString shownName(const AppUser &user);
// The first character of the shown name, or "?" when there is none.
QString badgeLetter(const AppUser &user);
// "مدير النظام" for an administrator, "محرر" for any other role.
QString roleTag(const AppUser &user);

// The set after ticking (on) or clearing (off) one key; an added key goes at the end,
// the others keep their order.
QStringList withKey(QStringList keys, const QString &key, bool on);
// Every key of the catalogue, in its order ("تحديد الكل").
QStringList allKeys();

// True when `id` names the only active administrator of the list.
bool isLastActiveAdministrator(const QList<AppUser> &users, const QString &id);
// Why the account may not be deleted by `currentUserId`, or none: one's own account, and
// the last active administrator.
std::optional<QString> deleteRefusal(const QList<AppUser> &users, const QString &id, const QString &currentUserId);

// The checks of the add-user dialog: the Arabic message of the first broken rule, or none.
std::optional<QString> checkNewUser(const QString &username, const QString &password);

} // namespace UserAccounts
