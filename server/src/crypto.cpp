/*
 * Turns bytes into Base64 text and back, hashes and checks passwords, signs messages with
 * HMAC-SHA256 and makes UUIDs, with OpenSSL doing the cryptography. A password becomes one line of
 * four fields joined by '$' (scheme, iterations, salt, hash); checking it parses that line,
 * derives the hash again with the stored salt and iterations, and compares the two. Salts come
 * straight from the random generator, while UUIDs draw on a buffer each thread keeps for itself. A
 * failing OpenSSL call throws std::runtime_error, whereas malformed text is answered with false or
 * 0.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace pubserver::crypto {

namespace {
constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view kHashScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::string encode(std::string_view bytes, const char *alphabet, bool pad)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v =
            (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        const unsigned v = (unsigned char)bytes[i] << 16;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        if (pad) out += '=';
    }
    return out;
}

// Gives -1 for anything outside the 64 characters, so line breaks, spaces and a misplaced '=' make
// decode fail.
int valueOf(char c, const char *alphabet)
{
    for (int i = 0; i < 64; ++i)
        if (alphabet[i] == c) return i;
    return -1;
}

// Strict decoding: empty text gives empty bytes. On false, `out` may already hold part of the
// result, so callers must not use it.
bool decode(std::string_view text, const char *alphabet, bool padded, std::string &out)
{
    if (padded) {
        if (text.size() % 4 != 0) return false;
        std::size_t padding = 0;
        // At most two '=' are taken off; a third stays in the text and is refused by the loop
        // below.
        while (!text.empty() && text.back() == '=' && padding < 2) {
            text.remove_suffix(1);
            ++padding;
        }
    }
    // A single character left over carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return false;
    out.clear();
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = valueOf(c, alphabet);
        if (v < 0) return false;
        // Older bits simply shift out at the top; only the lowest `bits` bits still count. "QQ=="
        // gives 16 and 16, so 12 bits: the upper eight are 'A' and the four left are zero. "QR=="
        // leaves 0001 and is refused.
        buffer = buffer << 6 | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(buffer >> bits & 0xFF);
        }
    }
    // Leftover bits must be zero, so that each text has one decoding.
    return (buffer & ((1u << bits) - 1)) == 0;
}

std::string pbkdf2(std::string_view password, std::string_view salt, int iterations)
{
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.data()),
                          int(salt.size()), iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

struct ParsedHash
{
    int iterations = 0;
    std::string salt;
    std::string hash;
};

// The separator '$' is not in the Base64 alphabet, so it cannot occur inside the salt or the hash.
bool parseHash(std::string_view stored, ParsedHash &parsed)
{
    std::array<std::string_view, 4> parts;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t cut = stored.find('$');
        if (i < 3 && cut == std::string_view::npos) return false;
        parts[i] = stored.substr(0, cut);
        stored = cut == std::string_view::npos ? std::string_view{} : stored.substr(cut + 1);
    }
    if (!stored.empty() || parts[0] != kHashScheme) return false;
    auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), parsed.iterations);
    // The number must fill its whole field, fit an int and be at least 1, which leaves 0 free to
    // mean "unreadable" in passwordHashIterations.
    if (ec != std::errc{} || end != parts[1].data() + parts[1].size() || parsed.iterations < 1) return false;
    return base64Decode(parts[2], parsed.salt) && base64Decode(parts[3], parsed.hash)
           && parsed.hash.size() == kHashBytes;
}
} // namespace

std::string randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

std::string base64UrlEncode(std::string_view bytes)
{
    return encode(bytes, kUrl, false);
}
bool base64UrlDecode(std::string_view text, std::string &out)
{
    return decode(text, kUrl, false, out);
}
std::string base64Encode(std::string_view bytes)
{
    return encode(bytes, kStandard, true);
}
bool base64Decode(std::string_view text, std::string &out)
{
    return decode(text, kStandard, true, out);
}

// The result is the raw 32-byte digest, not hex or Base64.
std::string hmacSha256(std::string_view key, std::string_view message)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char *>(message.data()),
              message.size(), digest, &length))
        throw std::runtime_error("HMAC failed");
    return std::string(reinterpret_cast<const char *>(digest), length);
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Differing lengths return at once, so only the contents are hidden from timing, not the
    // length.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// A fresh salt each time gives equal passwords different texts. Iterations outside
// kMinPasswordIterations to kMaxPasswordIterations would produce a hash that verifyPassword
// refuses.
std::string hashPassword(std::string_view password, int iterations)
{
    const std::string salt = randomBytes(kSaltBytes);
    return std::string(kHashScheme) + '$' + std::to_string(iterations) + '$' + base64Encode(salt) + '$'
           + base64Encode(pbkdf2(password, salt, iterations));
}

bool verifyPassword(std::string_view password, std::string_view stored)
{
    ParsedHash parsed;
    // The limits are checked before deriving, so a stored count cannot make one check run
    // arbitrarily long.
    if (!parseHash(stored, parsed) || parsed.iterations < kMinPasswordIterations
        || parsed.iterations > kMaxPasswordIterations)
        return false;
    return constantTimeEquals(pbkdf2(password, parsed.salt, parsed.iterations), parsed.hash);
}

int passwordHashIterations(std::string_view stored)
{
    ParsedHash parsed;
    return parseHash(stored, parsed) ? parsed.iterations : 0;
}

namespace {
// Ids take their random bytes from a buffer filled a few hundred bytes at a time: one
// generator call per id was a tenth of a sales invoice's work in the writer's turn (seven
// ids each). The bytes are the same generator's; ids are no secrets.
void idBytes(unsigned char *out, std::size_t count)
{
    thread_local unsigned char buffer[512];
    // Starts as "all used", so a thread's first call fills the buffer.
    thread_local std::size_t used = sizeof buffer;
    // `count` must not exceed 512. With 16 bytes per id, one fill serves 32 ids; `used` is reset
    // only after a successful fill, so a failure hands out no old bytes.
    if (used + count > sizeof buffer) {
        if (RAND_bytes(buffer, int(sizeof buffer)) != 1) throw std::runtime_error("random generator failed");
        used = 0;
    }
    std::memcpy(out, buffer + used, count);
    used += count;
}

std::string idRandom()
{
    std::string b(16, '\0');
    idBytes(reinterpret_cast<unsigned char *>(b.data()), b.size());
    return b;
}

std::string uuidText(const std::string &b)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before these bytes give the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[(unsigned char)b[i] >> 4];
        out += hex[(unsigned char)b[i] & 15];
    }
    return out;
}
} // namespace

std::string uuidV4()
{
    std::string b = idRandom();
    // The high half of byte 6 is the version and the top two bits of byte 8 the variant: 0xAB
    // becomes 0x4B, 0xFF becomes 0xBF.
    b[6] = char((b[6] & 0x0F) | 0x40);
    b[8] = char((b[8] & 0x3F) | 0x80);
    return uuidText(b);
}

std::string uuidV7()
{
    std::string b = idRandom();
    const auto ms = std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    // The milliseconds go in highest byte first (shifts 40 down to 0), so ids sort by creation
    // time as text. Within one millisecond the order is random, and a clock set back yields
    // smaller ids.
    for (int i = 0; i < 6; ++i)
        b[std::size_t(i)] = char((ms >> (8 * (5 - i))) & 0xFF);
    b[6] = char((b[6] & 0x0F) | 0x70);
    b[8] = char((b[8] & 0x3F) | 0x80);
    return uuidText(b);
}

} // namespace pubserver::crypto
