#pragma once
// The server's user accounts (/users): the list, and a create, update and delete of one.
#include "models/app_user.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class UserAccountsApi
{
public:
    UserAccountsApi() = delete;

    static QCoro::Task<QList<AppUser>> getUsers();
    static QCoro::Task<void> addUser(AppUser user);
    static QCoro::Task<void> updateUser(AppUser user);
    static QCoro::Task<void> deleteUser(QString id);
};
