#pragma once
// User accounts: typed rows with salted password hashes, never answered with the hash.
#include "database.h"
#include "json.h"
#include "publishing_server.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pubserver {

struct UserRow
{
    std::string id;
    std::string username;
    std::string passwordHash;
    std::string displayName;
    std::string role;
    bool active = false;
    std::string permissions;
};

std::optional<UserRow> findUserById(Connection &c, const std::string &id);
std::optional<UserRow> findUserByName(Connection &c, const std::string &username);
// The answer form: "password" is always "", "isActive" 1/0, "permissions" a JSON text.
Json userJson(const UserRow &user);
// True when some other active administrator than `exceptId` exists.
bool otherActiveAdministrator(Connection &c, const std::string &exceptId);

// On the first start (no user at all) creates "admin"; answers the password it generated
// (empty when the configured one was used or nothing was created).
std::string ensureAdministrator(Connection &c, const ServerConfig &config);
void ensureCreatedAt(Connection &c);

// Settings rows.
std::optional<std::string> readSetting(Connection &c, const std::string &key);
void writeSetting(Connection &c, const std::string &key, const std::string &value);

// Refuses every token of the user issued up to now (a password change, a deactivation),
// except the one whose id is `keepTokenId` when that is not empty: the session of a user
// who changed their own password goes on.
void revokeTokens(Connection &c, const std::string &userId, const std::string &keepTokenId = {});
// The "iat" for a token issued now: always after the user's last revocation.
std::int64_t tokenIssueTime(Connection &c, const std::string &userId);

// The account the login configuration (/settings/config) stands for: the administrator
// made on the first start, else the oldest active administrator.
std::optional<UserRow> configUser(Connection &c);

} // namespace pubserver
