/*
 * Signs and verifies login tokens, slows repeated failed logins and bounds how many password
 * hashes run at once. A token is three base64url parts joined by dots, and one that verifies is
 * kept in a mutex-guarded map, where later calls check just its expiry. The throttle keeps two
 * entries per attempt, one for the name and address pair and one for the address alone. A caller
 * reserves an attempt in both, then closes it with one outcome call. Hash slots work in a similar
 * way: each acquire that returns true is paired with a release.
 */
#include "auth.h"

#include "crypto.h"
#include "json.h"

#include <algorithm>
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
    // An absent "jti" and an empty tokenId mean the same: `verify` accepts a payload without it
    // and leaves tokenId empty.
    if (!claims.tokenId.empty()) payload["jti"] = claims.tokenId;
    const std::string signingInput = headerPart() + '.' + crypto::base64UrlEncode(payload.dump());
    return signingInput + '.' + crypto::base64UrlEncode(crypto::hmacSha256(secret_, signingInput));
}

std::optional<TokenClaims> TokenSigner::verify(const std::string &token, std::int64_t now) const
{
    {
        std::lock_guard lock(mutex_);
        // The key is the whole token text, signature included, so a token altered in one character
        // misses here and goes through the full check.
        if (auto it = verified_.find(token); it != verified_.end()) {
            if (it->second.expiresAt <= now) return std::nullopt;
            return it->second;
        }
    }
    const std::size_t first = token.find('.');
    const std::size_t second = first == std::string::npos ? first : token.find('.', first + 1);
    // Exactly two dots are required: in "a.b.c" they sit at 1 and 3, the signature is "c" and the
    // signed text is "a.b".
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return std::nullopt;

    std::string signature;
    if (!crypto::base64UrlDecode(std::string_view(token).substr(second + 1), signature)) return std::nullopt;
    // The signature is compared before anything is parsed, so JSON parsing only sees text signed
    // with this secret.
    const std::string expected = crypto::hmacSha256(secret_, std::string_view(token).substr(0, second));
    if (!crypto::constantTimeEquals(signature, expected)) return std::nullopt;

    std::string headerText, payloadText;
    if (!crypto::base64UrlDecode(std::string_view(token).substr(0, first), headerText)
        || !crypto::base64UrlDecode(std::string_view(token).substr(first + 1, second - first - 1), payloadText))
        return std::nullopt;
    // With exceptions turned off, malformed JSON gives a discarded value, which the is_object
    // tests below turn into a refusal.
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
    if (payload.contains("jti")) {
        if (!str("jti")) return std::nullopt;
        claims.tokenId = payload["jti"].get<std::string>();
    }
    if (claims.expiresAt <= now) return std::nullopt;
    std::lock_guard lock(mutex_);
    // A full map is emptied as a whole; tokens dropped this way are just verified in full at their
    // next use.
    if (verified_.size() >= kRememberedTokens) verified_.clear();
    verified_.emplace(token, claims);
    return claims;
}

namespace {
// The leading letter keeps pair keys apart from address keys in the one map. The username comes
// last, so a line break inside it cannot be taken for the end of the address.
std::string pairKey(const std::string &username, const std::string &address)
{
    return "n\n" + address + "\n" + username;
}
std::string addressKey(const std::string &address)
{
    return "a\n" + address;
}
} // namespace

// Callers hold mutex_. Null means the key is unknown and either `create` is false or the map is
// full and no entry could be dropped.
LoginThrottle::Entry *LoginThrottle::entryFor(const std::string &key, Clock::time_point now, bool create)
{
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (!create || (entries_.size() >= limits_.maxEntries && !makeRoom(now))) return nullptr;
        it = entries_.emplace(key, Entry{}).first;
    }
    Entry &entry = it->second;
    // A lock that has run out starts the count afresh.
    if (entry.lockedUntil != Clock::time_point{} && entry.lockedUntil <= now) {
        entry.failures = 0;
        entry.lockedUntil = {};
    }
    entry.lastSeen = now;
    return &entry;
}

bool LoginThrottle::makeRoom(Clock::time_point now)
{
    // Entries without a lock or an attempt under way go first, the longest unseen first;
    // locks are never dropped to make room (a flood would otherwise lift them).
    std::vector<std::map<std::string, Entry>::iterator> idle;
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->second.pending == 0 && it->second.lockedUntil <= now) idle.push_back(it);
    if (idle.empty()) return false;
    // A quarter of the idle entries goes at once, at least one: 10 idle give 2, 3 idle give 1.
    // This spares a full scan for each new key.
    const std::size_t drop = std::max<std::size_t>(1, idle.size() / 4);
    // Only a partition is needed: the `drop` longest unseen end up in front, in no particular
    // order.
    std::nth_element(idle.begin(), idle.begin() + std::ptrdiff_t(drop - 1), idle.end(),
                     [](auto a, auto b) { return a->second.lastSeen < b->second.lastSeen; });
    for (std::size_t i = 0; i < drop; ++i)
        entries_.erase(idle[i]);
    return true;
}

bool LoginThrottle::reserve(const std::string &username, const std::string &address)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    const std::string keys[] = {pairKey(username, address), addressKey(address)};
    const int limits[] = {limits_.failuresPerName, limits_.failuresPerAddress};
    Entry *entries[2] = {};
    for (int i = 0; i < 2; ++i) {
        entries[i] = entryFor(keys[i], now, true);
        if (!entries[i]) return false;
        // Attempts under way count as if they had failed: with a limit of 5, 3 failures and 2
        // pending refuse a sixth.
        if (entries[i]->lockedUntil > now || entries[i]->failures + entries[i]->pending >= limits[i]) return false;
    }
    // Counted only after both entries have passed, so a refused attempt leaves nothing pending to
    // close.
    for (Entry *entry : entries)
        ++entry->pending;
    return true;
}

void LoginThrottle::close(const std::string &key, Clock::time_point now, bool failure, int limit)
{
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    Entry &entry = it->second;
    if (entry.pending > 0) --entry.pending;
    entry.lastSeen = now;
    // A failure during a running lock is counted but does not prolong it. With a limit of 5, the
    // fifth failure sets the lock.
    if (failure && ++entry.failures >= limit && entry.lockedUntil <= now) entry.lockedUntil = now + limits_.lockTime;
}

void LoginThrottle::failed(const std::string &username, const std::string &address)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    close(pairKey(username, address), now, true, limits_.failuresPerName);
    close(addressKey(address), now, true, limits_.failuresPerAddress);
}

void LoginThrottle::succeeded(const std::string &username, const std::string &address)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    // The address keeps its failure count after a success; only the pair's count is cleared.
    close(addressKey(address), now, false, limits_.failuresPerAddress);
    auto it = entries_.find(pairKey(username, address));
    if (it == entries_.end()) return;
    // Other attempts of the same pair may still be under way.
    if (it->second.pending > 1) {
        --it->second.pending;
        it->second.failures = 0;
    } else {
        entries_.erase(it);
    }
}

void LoginThrottle::released(const std::string &username, const std::string &address)
{
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    close(pairKey(username, address), now, false, limits_.failuresPerName);
    close(addressKey(address), now, false, limits_.failuresPerAddress);
}

std::size_t LoginThrottle::size()
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool HashSlots::acquire(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    // The waiting bound matters only when no slot is free; with one free, the wait below returns
    // immediately.
    if (free_ == 0 && waiting_ >= maxWaiting_) return false;
    ++waiting_;
    // The predicate is tested again under the lock, so a waiter whose slot was taken by a newcomer
    // goes on waiting until its time is up.
    const bool got = freed_.wait_for(lock, wait, [this] { return free_ > 0; });
    --waiting_;
    if (!got) return false;
    --free_;
    return true;
}

void HashSlots::release()
{
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    // Notified after the lock is dropped, so the woken thread does not block on it at once.
    freed_.notify_one();
}

} // namespace pubserver
