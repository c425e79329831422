/*
 * Keeps accounts and settings as rows and turns them into UserRow or JSON values. On a first start
 * ensureAdministrator inserts the account and records its id in the settings, where configUser
 * later looks it up. Token revocation rests on one number per user, tokens_valid_after:
 * revokeTokens raises it and tokenIssueTime dates new tokens past it, so the two must change
 * together.
 */
#include "users.h"

#include "auth.h"
#include "crypto.h"
#include "http_support.h"

#include <algorithm>
#include <chrono>
#include <ctime>

namespace pubserver {

namespace {
constexpr const char *kUserColumns = "id, username, password_hash, display_name, role, is_active, permissions";

UserRow readUser(const Statement &row)
{
    // Read by position, so this order must match kUserColumns. An is_active value other than 1
    // counts as inactive.
    return UserRow{row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.integer(5) == 1, row.text(6)};
}

std::string randomPassword()
{
    // 15 random bytes give 20 URL-safe characters.
    return crypto::base64UrlEncode(crypto::randomBytes(15));
}
} // namespace

std::optional<UserRow> findUserById(Connection &c, const std::string &id)
{
    auto row = c.query(std::string("SELECT ") + kUserColumns + " FROM users WHERE id = ?", id);
    if (!row.step()) return std::nullopt;
    return readUser(row);
}

std::optional<UserRow> findUserByName(Connection &c, const std::string &username)
{
    auto row = c.query(std::string("SELECT ") + kUserColumns + " FROM users WHERE username = ?", username);
    if (!row.step()) return std::nullopt;
    return readUser(row);
}

Json userJson(const UserRow &user)
{
    Json out;
    out["id"] = user.id;
    out["username"] = user.username;
    out["password"] = "";
    out["displayName"] = user.displayName;
    out["role"] = user.role;
    out["isActive"] = user.active ? 1 : 0;
    out["permissions"] = user.permissions;
    return out;
}

bool otherActiveAdministrator(Connection &c, const std::string &exceptId)
{
    return c.query("SELECT 1 FROM users WHERE role = 'admin' AND is_active = 1 AND id <> ?", exceptId).step();
}

std::string ensureAdministrator(Connection &c, const ServerConfig &config)
{
    // Any row stops it, even an inactive user or one who is no administrator.
    if (c.query("SELECT 1 FROM users").step()) return {};
    std::string generated;
    std::string password;
    if (config.adminPassword && !config.adminPassword->empty()) {
        password = *config.adminPassword;
    } else {
        generated = randomPassword();
        password = generated;
    }
    // Hashed before the transaction opens, so that the iterations do not run while the write lock
    // is held.
    const std::string hash = crypto::hashPassword(password, config.passwordIterations);
    const std::string id = crypto::uuidV4();
    Transaction tx(c);
    c.run("INSERT INTO users (id, username, password_hash, display_name, role, is_active, permissions) "
          "VALUES (?, 'admin', ?, 'admin', 'admin', 1, '[]')",
          id, hash);
    // In the same transaction as the account, so the setting cannot name a user that was never
    // stored.
    writeSetting(c, "config_user_id", id);
    tx.commit();
    return generated;
}

void ensureCreatedAt(Connection &c)
{
    if (readSetting(c, "created_at")) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    writeSetting(c, "created_at", text);
}

std::optional<std::string> readSetting(Connection &c, const std::string &key)
{
    auto row = c.query("SELECT value FROM settings WHERE key = ?", key);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

void writeSetting(Connection &c, const std::string &key, const std::string &value)
{
    c.run("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value", key,
          value);
}

// With 100 stored and the clock at 100 this stores 101; with the clock at 250 it stores 250. The
// kept id is overwritten each time, so a session kept earlier loses its exception unless its id is
// passed again.
void revokeTokens(Connection &c, const std::string &userId, const std::string &keepTokenId)
{
    // Past every token issued so far, those dated a second ahead by tokenIssueTime included.
    c.run("UPDATE users SET tokens_valid_after = MAX(?, tokens_valid_after + 1), kept_token_id = ? WHERE id = ?",
          unixNow(), keepTokenId, userId);
}

std::int64_t tokenIssueTime(Connection &c, const std::string &userId)
{
    // Token times are whole seconds: a token of the same second as the revocation counts
    // as before it, so one issued after it is dated a second later.
    auto row = c.query("SELECT tokens_valid_after FROM users WHERE id = ?", userId);
    // No such user counts as never revoked. With 100 stored, a clock at 100 gives 101 and a clock
    // at 250 gives 250.
    const std::int64_t revoked = row.step() ? row.integer(0) : 0;
    return std::max(unixNow(), revoked + 1);
}

std::optional<UserRow> configUser(Connection &c)
{
    // Falls through to the query when the setting is missing or its user is gone; a user found
    // here is answered whatever their role or active flag.
    if (auto id = readSetting(c, "config_user_id"))
        if (auto user = findUserById(c, *id)) return user;
    auto row = c.query(std::string("SELECT ") + kUserColumns
                       + " FROM users WHERE role = 'admin' AND is_active = 1 ORDER BY seq LIMIT 1");
    if (!row.step()) return std::nullopt;
    return readUser(row);
}

} // namespace pubserver
