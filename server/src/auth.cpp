#include "auth.h"

#include "crypto.h"
#include "json.h"

#include <vector>

namespace pubserver {

std::int64_t unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {
const std::string &headerPart()
{
    static const std::string header = crypto::base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}
} // namespace

std::string TokenSigner::sign(const TokenClaims &claims) const
{
    Json payload;
    payload["sub"] = claims.userId;
    payload["role"] = claims.role;
    payload["database"] = claims.database;
    payload["iat"] = claims.issuedAt;
    payload["exp"] = claims.expiresAt;
    const std::string signingInput = headerPart() + '.' + crypto::base64UrlEncode(payload.dump());
    return signingInput + '.' + crypto::base64UrlEncode(crypto::hmacSha256(secret_, signingInput));
}

std::optional<TokenClaims> TokenSigner::verify(const std::string &token, std::int64_t now) const
{
    const std::size_t first = token.find('.');
    const std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return std::nullopt;

    std::string signature;
    if (!crypto::base64UrlDecode(std::string_view(token).substr(second + 1), signature)) return std::nullopt;
    const std::string expected = crypto::hmacSha256(secret_, std::string_view(token).substr(0, second));
    if (!crypto::constantTimeEquals(signature, expected)) return std::nullopt;

    std::string headerText, payloadText;
    if (!crypto::base64UrlDecode(std::string_view(token).substr(0, first), headerText)
        || !crypto::base64UrlDecode(std::string_view(token).substr(first + 1, second - first - 1), payloadText))
        return std::nullopt;
    const Json header = Json::parse(headerText, nullptr, false);
    const Json payload = Json::parse(payloadText, nullptr, false);
    // Only the one algorithm this server signs with; "none" and the like never pass.
    if (!header.is_object() || header.value("alg", Json()) != "HS256" || !payload.is_object()) return std::nullopt;
    const auto str = [&](const char *key) { return payload.contains(key) && payload[key].is_string(); };
    const auto num = [&](const char *key) { return payload.contains(key) && payload[key].is_number_integer(); };
    if (!str("sub") || !str("role") || !str("database") || !num("iat") || !num("exp")) return std::nullopt;

    TokenClaims claims;
    claims.userId = payload["sub"].get<std::string>();
    claims.role = payload["role"].get<std::string>();
    claims.database = payload["database"].get<std::string>();
    claims.issuedAt = payload["iat"].get<std::int64_t>();
    claims.expiresAt = payload["exp"].get<std::int64_t>();
    if (claims.expiresAt <= now) return std::nullopt;
    return claims;
}

bool LoginThrottle::locked(const std::string &username)
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(username);
    return it != entries_.end() && it->second.lockedUntil > Clock::now();
}

void LoginThrottle::failed(const std::string &username)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    prune(now);
    Entry &entry = entries_[username];
    if (entry.lockedUntil != Clock::time_point{} && entry.lockedUntil <= now) entry = Entry{};
    entry.lastFailure = now;
    if (++entry.failures >= maxFailures_) entry.lockedUntil = now + lockTime_;
}

void LoginThrottle::succeeded(const std::string &username)
{
    std::lock_guard lock(mutex_);
    entries_.erase(username);
}

void LoginThrottle::prune(Clock::time_point now)
{
    // Bounded memory against floods of invented names: drop entries idle for an hour.
    if (entries_.size() < 10000) return;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.lockedUntil <= now && now - it->second.lastFailure > std::chrono::hours(1))
            it = entries_.erase(it);
        else
            ++it;
    }
}

} // namespace pubserver
