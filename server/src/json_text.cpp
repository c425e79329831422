#include "json_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pubserver::jsontext {

namespace {
struct Sequence
{
    std::size_t length; // of the sequence, or of its longest well-formed start
    bool valid;
};

// The UTF-8 sequence whose lead byte (0x80 or more) is at p. A sequence cut short or broken
// is replaced as far as it went, and the byte that broke it is read again on its own (it
// may start the next character): the replacement the Unicode standard recommends.
Sequence sequenceAt(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    std::size_t count = 0;
    // The second byte's range is narrower after some leads: no overlong forms, no surrogates,
    // nothing past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        count = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        count = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        count = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i < count; ++i) {
        if (p + i == end || p[i] < low || p[i] > high) return {i, false};
        low = 0x80;
        high = 0xbf;
    }
    return {count, true};
}
} // namespace

void appendString(std::string &out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    // Bytes from here to p go out as they are, in one append.
    const unsigned char *plain = p;
    const auto flush = [&] { out.append(reinterpret_cast<const char *>(plain), static_cast<std::size_t>(p - plain)); };
    while (p != end) {
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            const Sequence s = sequenceAt(p, end);
            if (!s.valid) {
                flush();
                out += "\xEF\xBF\xBD";
                plain = p + s.length;
            }
            p += s.length;
            continue;
        }
        flush();
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
            out.append(escaped, sizeof escaped);
        }
        }
        plain = ++p;
    }
    flush();
    out += '"';
}

void appendReal(std::string &out, double x)
{
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    std::array<char, 32> buffer; // the longest shortest form of a double is 24 characters
    const char *end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x).ptr;
    const std::string_view written(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    out += written;
    if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void appendInteger(std::string &out, std::int64_t n)
{
    std::array<char, 24> buffer;
    const char *end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), n).ptr;
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

} // namespace pubserver::jsontext
