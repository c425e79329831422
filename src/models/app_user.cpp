/*
 * Reads a user account from the server's map and writes it back under the same keys. The
 * permission list is JSON text inside the JSON map, so it is parsed on the way in and serialized
 * on the way out. fromMap and copyWith both build their result through the full constructor, which
 * is where duplicates are dropped.
 */
#include "models/app_user.h"

#include "models/json_read.h"
#include "models/json_write.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
// Each key is looked up in the result so far: a, b, a gives a, b. The cost grows with the square
// of the length, which suits short lists.
QStringList withoutDuplicates(const QStringList &keys)
{
    QStringList result;
    for (const QString &key : keys)
        if (!result.contains(key)) result.append(key);
    return result;
}

// The permission set travels as the JSON text of a list of keys. Anything else (absent,
// empty, not JSON, not a list of texts) is the empty set and never fails the read.
QStringList readPermissions(const QJsonValue &value)
{
    if (!value.isString() || value.toString().isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    QStringList keys;
    for (const QJsonValue &element : document.array()) {
        // One element that is not a text discards the whole list, so ["a", 1] grants nothing
        // rather than "a".
        if (!element.isString()) return {};
        keys.append(element.toString());
    }
    return withoutDuplicates(keys);
}

// A JSON boolean as it is, an integer true exactly when 1; anything else fails.
bool readActive(const QJsonObject &map)
{
    const QJsonValue value = map.value(QStringLiteral("isActive"));
    // A missing flag means inactive, so an account is not active unless the server says so.
    if (value.isUndefined() || value.isNull()) return false;
    if (value.isBool()) return value.toBool();
    // Other integers such as 0 or 2 read as false, while a fraction goes on to the throw below.
    if (JsonRead::isWholeNumber(value)) return value.toDouble() == 1;
    throw JsonRead::wrongKind(QStringLiteral("isActive"), value, "a boolean or an integer");
}
} // namespace

// The parameters share the members' names, and inside each initializer's parentheses the name
// means the parameter. Code added to the body would see the moved-from parameters, not the
// members.
AppUser::AppUser(QString id, QString username, QString password, QString displayName, QString role, bool isActive,
                 QStringList permissions)
    : id(std::move(id)), username(std::move(username)), password(std::move(password)),
      displayName(std::move(displayName)), role(std::move(role)), isActive(isActive),
      permissions(withoutDuplicates(permissions))
{}

AppUser AppUser::fromMap(const QJsonObject &map)
{
    // Read ahead of the constructor call because username is also the fallback for displayName.
    const QString id = JsonRead::requiredText(map, "id");
    const QString username = JsonRead::requiredText(map, "username");
    return AppUser(id, username, JsonRead::text(map, "password"), JsonRead::text(map, "displayName", username),
                   JsonRead::text(map, "role", QStringLiteral("editor")), readActive(map),
                   readPermissions(map.value(QStringLiteral("permissions"))));
}

JsonWrite::Object AppUser::toJson() const
{
    JsonWrite::Array keys;
    for (const QString &key : permissions)
        keys.append(key);
    return JsonWrite::Object{
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("role"), role},
        {QStringLiteral("isActive"), JsonWrite::flag(isActive)},
        {QStringLiteral("permissions"), QString::fromUtf8(keys.toJson())},
    };
}

AppUser AppUser::copyWith(const QStringList &newPermissions) const
{
    // Going through the constructor removes duplicates from the new set as well.
    return AppUser(id, username, password, displayName, role, isActive, newPermissions);
}

QJsonObject AppUser::toMap() const
{
    return toJson().toMap();
}
