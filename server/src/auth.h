#pragma once
// Login tokens (HS256 JSON Web Tokens) and the per-name brake on failed logins.
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pubserver {

struct TokenClaims
{
    std::string userId;    // "sub"
    std::string role;
    std::string database;
    std::int64_t issuedAt = 0;   // "iat", seconds since the epoch
    std::int64_t expiresAt = 0;  // "exp"
};

class TokenSigner
{
public:
    explicit TokenSigner(std::string secret) : secret_(std::move(secret)) {}

    std::string sign(const TokenClaims &claims) const;
    // The claims of a token whose algorithm is HS256, whose signature matches and which has
    // not expired at `now`; none otherwise.
    std::optional<TokenClaims> verify(const std::string &token, std::int64_t now) const;

private:
    std::string secret_;
};

std::int64_t unixNow();

class LoginThrottle
{
public:
    using Clock = std::chrono::steady_clock;
    LoginThrottle(int maxFailures, Clock::duration lockTime) : maxFailures_(maxFailures), lockTime_(lockTime) {}

    bool locked(const std::string &username);
    void failed(const std::string &username);
    void succeeded(const std::string &username);

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point lockedUntil{};
        Clock::time_point lastFailure{};
    };
    void prune(Clock::time_point now);

    int maxFailures_;
    Clock::duration lockTime_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

} // namespace pubserver
