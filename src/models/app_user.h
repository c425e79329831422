#pragma once
// A user account of the server: the signed-in user and the entries of user management.
// Read from the map exactly as the server sends it (no key renaming).
#include "models/json_write.h"
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct AppUser
{
    QString id;
    QString username;
    QString password; // as the server supplies it in user lists; empty when it sends none
    QString displayName;
    QString role; // "admin" or "editor"
    bool isActive = false;
    QStringList permissions; // a set: no duplicates, in order of first insertion

    AppUser() = default;
    // Duplicate permissions are dropped, the first occurrence keeps its place.
    AppUser(QString id, QString username, QString password, QString displayName, QString role, bool isActive,
            QStringList permissions);

    // "id" and "username" are required texts; see the reader for the defaults.
    static AppUser fromMap(const QJsonObject &map);
    // "id", "username", "password", "displayName", "role", "isActive" (1 or 0) and
    // "permissions" (the compact JSON text of the list).
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    // The same account with another permission set.
    AppUser copyWith(const QStringList &newPermissions) const;
    bool isAdmin() const { return role == QStringLiteral("admin"); }
    bool hasPermission(const QString &key) const { return isAdmin() || permissions.contains(key); }

    bool operator==(const AppUser &) const = default;
};
