#pragma once
// Login tokens (HS256 JSON Web Tokens) and the per-name brake on failed logins.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace pubserver {

struct TokenClaims
{
    std::string userId; // "sub"
    std::string role;
    std::string database;
    std::int64_t issuedAt = 0; // "iat", seconds since the epoch
    std::int64_t expiresAt = 0; // "exp"
    std::string tokenId; // "jti", random; "" for tokens issued without one
};

class TokenSigner
{
public:
    explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}

    std::string sign(const TokenClaims &claims) const;
    // The claims of a token whose algorithm is HS256, whose signature matches and which has
    // not expired at `now`; none otherwise.
    std::optional<TokenClaims> verify(const std::string &token, std::int64_t now) const;

    // Tokens whose signature was found good are remembered (up to this many), so that the
    // next request with one costs a lookup instead of a signature and two JSON parses; its
    // expiry is still checked every time.
    static constexpr std::size_t kRememberedTokens = 1024;

private:
    std::string secret_;
    mutable std::mutex mutex_;
    mutable std::unordered_map<std::string, TokenClaims> verified_;
};

std::int64_t unixNow();

// The brake on password guessing. Failures are counted per user name and client address
// (a stranger's guesses do not lock the owner out at their own desk) and per address over
// all names (inventing names does not get around it). An attempt is reserved before its
// hash is checked, so simultaneous guesses cannot pass the count together.
class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    struct Limits
    {
        int failuresPerName = 5;
        int failuresPerAddress = 50;
        Clock::duration lockTime = std::chrono::seconds(60);
        std::size_t maxEntries = 10000; // remembered pairs and addresses
    };
    explicit LoginThrottle(Limits limits) : limits_(limits) {}

    // False while the name from this address, or the address, is locked (or when every
    // remembered entry is locked and no room is left). Otherwise the attempt is reserved
    // and must be closed with exactly one of the calls below.
    bool reserve(const std::string &username, const std::string &address);
    void failed(const std::string &username, const std::string &address);
    void succeeded(const std::string &username, const std::string &address);
    void released(const std::string &username, const std::string &address); // not counted

    std::size_t size();

private:
    struct Entry
    {
        int failures = 0;
        int pending = 0;
        Clock::time_point lockedUntil{};
        Clock::time_point lastSeen{};
    };
    Entry *entryFor(const std::string &key, Clock::time_point now, bool create);
    bool makeRoom(Clock::time_point now);
    void close(const std::string &key, Clock::time_point now, bool failure, int limit);

    Limits limits_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

// A bound on password hashes computed at once, so that a flood of logins leaves cores to
// everything else.
class HashSlots
{
public:
    // At most `maxWaiting` wait for a slot: each holds a worker while it waits, and a flood of
    // logins must leave the other workers to the rest of the API.
    HashSlots(int count, int maxWaiting) : free_(count), maxWaiting_(maxWaiting) {}
    // False when no slot came free within `wait`, or too many are waiting already.
    bool acquire(std::chrono::milliseconds wait);
    void release();

private:
    std::mutex mutex_;
    std::condition_variable freed_;
    int free_;
    int maxWaiting_;
    int waiting_ = 0;
};

} // namespace pubserver
