#pragma once
// Small wrappers over OpenSSL libcrypto: random bytes, Base64, HMAC-SHA256, PBKDF2 password
// hashes and version-4 UUIDs.
#include <cstddef>
#include <string>
#include <string_view>

namespace pubserver::crypto {

// Cryptographically strong random bytes; throws std::runtime_error when the generator fails.
std::string randomBytes(std::size_t count);

std::string base64UrlEncode(std::string_view bytes); // no padding
bool base64UrlDecode(std::string_view text, std::string &out);
std::string base64Encode(std::string_view bytes); // standard alphabet, padded
bool base64Decode(std::string_view text, std::string &out);

std::string hmacSha256(std::string_view key, std::string_view message);

// Compares in time that depends only on the lengths.
bool constantTimeEquals(std::string_view a, std::string_view b);

// The rounds this server writes and accepts. A stored hash outside the range never verifies:
// one restored with a count of billions would hold a worker for hours per login.
inline constexpr int kMinPasswordIterations = 1000;
inline constexpr int kMaxPasswordIterations = 2000000;

// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in standard Base64).
std::string hashPassword(std::string_view password, int iterations);
bool verifyPassword(std::string_view password, std::string_view stored);
// Iteration count recorded in a stored hash; 0 when the text is not such a hash.
int passwordHashIterations(std::string_view stored);

std::string uuidV4();
// A version 7 UUID: the time in milliseconds first, so that ids made one after another sort
// one after another (an index of them grows at its end instead of at random pages).
std::string uuidV7();

} // namespace pubserver::crypto
