#include "models/json_scan.h"

#include "models/json_read.h"

#include <QJsonDocument>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>

namespace JsonScan {

namespace {
int escapeHexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

class Scanner
{
public:
    // Reads the text from begin up to end (the run's last byte + 1) only.
    Scanner(Objects &out, qsizetype begin, qsizetype end)
        : m_i(begin), m_out(out), m_data(out.m_text.data()), m_size(end)
    {}

    // The element at i: scanned, or parsed whole when it is not of the plain shapes.
    bool element()
    {
        const qsizetype start = m_i;
        const size_t objects = m_out.m_objects.size();
        const size_t fields = m_out.m_fields.size();
        qsizetype entry = -1;
        if (peek() == '{' && object(0, entry)) {
            m_out.m_elements.push_back(entry);
            return true;
        }
        m_out.m_objects.resize(objects);
        m_out.m_fields.resize(fields);
        m_i = start;
        return parsedWhole();
    }

    bool separator()
    {
        blanks();
        if (peek() != ',') return false;
        ++m_i;
        blanks();
        return true;
    }

    bool atEnd() const { return m_i == m_size; }

private:
    // Deepest nesting taken here; anything deeper is Qt's to parse.
    static constexpr int kDeepest = 32;

    char peek() const { return m_i < m_size ? m_data[m_i] : '\0'; }

    void blanks()
    {
        while (m_i < m_size) {
            const char c = m_data[m_i];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
            ++m_i;
        }
    }

    bool literal(const char *word, qsizetype length)
    {
        if (m_size - m_i < length || std::memcmp(m_data + m_i, word, size_t(length)) != 0) return false;
        m_i += length;
        return true;
    }

    // A text without control bytes; [begin, end) its bytes between the quotes. Escapes are
    // taken only where `escaped` is given (values, not keys), and only those whose text is
    // sure to be Qt's: a \u escape of a surrogate is left to Qt.
    bool string(qsizetype &begin, qsizetype &end, bool *escaped = nullptr)
    {
        if (peek() != '"') return false;
        begin = ++m_i;
        while ((m_i = stringStop(m_i)) < m_size) {
            const unsigned char c = static_cast<unsigned char>(m_data[m_i]);
            if (c == '"') {
                end = m_i++;
                return true;
            }
            if (c < 0x20) return false;
            if (!escaped || !escape()) return false;
            *escaped = true;
        }
        return false;
    }

    // The first byte from i on that ends a text's plain run: a quote, a backslash or a control
    // byte; m_size when there is none. Texts are most of a list's bytes: 16 at a time where the
    // processor has SSE2.
    qsizetype stringStop(qsizetype i) const
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (m_size - i >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(m_data + i));
            // Unsigned bytes under 0x20 are those that the larger of them and 0x20 is not.
            const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(bytes, space), space);
            const __m128i belowSpace = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, space), control);
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), belowSpace);
            const int mask = _mm_movemask_epi8(stop);
            if (mask != 0) return i + __builtin_ctz(unsigned(mask));
            i += 16;
        }
#endif
        for (; i < m_size; ++i) {
            const unsigned char c = static_cast<unsigned char>(m_data[i]);
            if (c == '"' || c == '\\' || c < 0x20) return i;
        }
        return m_size;
    }

    // The escape at m_i, stepped over; false for one not taken here.
    bool escape()
    {
        if (m_size - m_i < 2) return false;
        switch (m_data[m_i + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': m_i += 2; return true;
        case 'u': {
            if (m_size - m_i < 6) return false;
            int unit = 0;
            for (qsizetype k = m_i + 2; k < m_i + 6; ++k) {
                const int digit = escapeHexDigit(m_data[k]);
                if (digit < 0) return false;
                unit = unit * 16 + digit;
            }
            if (unit >= 0xD800 && unit <= 0xDFFF) return false;
            m_i += 6;
            return true;
        }
        default: return false;
        }
    }

    // JSON's number grammar, valued as Qt values it: a whole number that fits 64 bits as that
    // integer (so "-0" is 0), anything else as the nearest double (but never minus zero).
    bool number(double &value)
    {
        const qsizetype start = m_i;
        const bool negative = peek() == '-';
        if (negative) ++m_i;
        const qsizetype digitsStart = m_i;
        if (peek() == '0') {
            ++m_i;
        } else {
            if (peek() < '1' || peek() > '9') return false;
            while (peek() >= '0' && peek() <= '9')
                ++m_i;
        }
        const qsizetype digits = m_i - digitsStart;
        bool whole = true;
        if (peek() == '.') {
            whole = false;
            ++m_i;
            if (peek() < '0' || peek() > '9') return false;
            while (peek() >= '0' && peek() <= '9')
                ++m_i;
        }
        if (peek() == 'e' || peek() == 'E') {
            whole = false;
            ++m_i;
            if (peek() == '+' || peek() == '-') ++m_i;
            if (peek() < '0' || peek() > '9') return false;
            while (peek() >= '0' && peek() <= '9')
                ++m_i;
        }
        if (whole && digits <= 18) {
            qint64 n = 0;
            for (qsizetype k = digitsStart; k < digitsStart + digits; ++k)
                n = n * 10 + (m_data[k] - '0');
            value = double(negative ? -n : n);
            return true;
        }
        const std::from_chars_result result = std::from_chars(m_data + start, m_data + m_i, value);
        // Qt keeps a whole value as an integer, which has no minus zero.
        if (value == 0) value = 0;
        return result.ec == std::errc() && result.ptr == m_data + m_i && std::isfinite(value);
    }

    bool value(Field &field, int depth)
    {
        switch (peek()) {
        case '"': field.type = QJsonValue::String; return string(field.begin, field.end, &field.escaped);
        case 't':
            field.type = QJsonValue::Bool;
            field.flag = true;
            return literal("true", 4);
        case 'f': field.type = QJsonValue::Bool; return literal("false", 5);
        case 'n': field.type = QJsonValue::Null; return literal("null", 4);
        case '[': field.type = QJsonValue::Array; return depth == 0 ? objectsArray(field) : skipValue(depth + 1);
        case '{': field.type = QJsonValue::Object; return skipValue(depth + 1);
        default: field.type = QJsonValue::Double; return number(field.number);
        }
    }

    // An object at depth 0 (an element) or 1 (an element of an element's list), scanned into
    // fields; entry is its index among the objects.
    bool object(int depth, qsizetype &entry)
    {
        const qsizetype start = m_i;
        ++m_i; // '{'
        std::vector<Field> &fields = m_fieldScratch[depth];
        QByteArray &keys = m_keyScratch[depth];
        fields.clear();
        keys.resize(0);
        // The keys are compared in place with those of the last object at this depth (every
        // record of a list has the same ones); only objects whose keys differ have theirs
        // gathered and looked up.
        std::shared_ptr<const JsonRead::Layout> &last = m_lastLayout[depth];
        const QByteArray *expected = last ? &last->scannedKeys() : nullptr;
        qsizetype matched = 0; // bytes of expected matched so far; -1 once they differ
        blanks();
        if (peek() != '}') {
            while (true) {
                qsizetype keyBegin = 0, keyEnd = 0;
                if (!string(keyBegin, keyEnd)) return false;
                const qsizetype length = keyEnd - keyBegin;
                if (expected && matched >= 0 && matched + length < expected->size()
                    && expected->at(matched + length) == '\0'
                    && std::memcmp(expected->constData() + matched, m_data + keyBegin, size_t(length)) == 0) {
                    matched += length + 1;
                } else {
                    if (expected && matched > 0) keys.append(expected->constData(), matched);
                    matched = -1;
                    keys.append(m_data + keyBegin, length).append('\0');
                }
                blanks();
                if (peek() != ':') return false;
                ++m_i;
                blanks();
                Field field;
                if (!value(field, depth)) return false;
                fields.push_back(field);
                blanks();
                if (peek() == ',') {
                    ++m_i;
                    blanks();
                    continue;
                }
                if (peek() != '}') return false;
                break;
            }
        }
        ++m_i; // '}'
        if (expected && matched >= 0 && matched != expected->size()) keys.append(expected->constData(), matched);
        const std::shared_ptr<const JsonRead::Layout> &layout =
            expected && matched == expected->size() ? last : JsonRead::Layout::ofScanned(keys);
        if (!layout) return false; // a key twice
        if (layout != last) last = layout;
        if (m_out.m_layouts.empty() || m_out.m_layouts.back() != layout) {
            bool held = false;
            for (const auto &kept : m_out.m_layouts)
                held = held || kept == layout;
            if (!held) m_out.m_layouts.push_back(layout);
        }
        Objects::Entry scanned;
        scanned.begin = start;
        scanned.end = m_i;
        scanned.firstField = qsizetype(m_out.m_fields.size());
        scanned.layout = layout.get();
        m_out.m_fields.insert(m_out.m_fields.end(), fields.begin(), fields.end());
        entry = qsizetype(m_out.m_objects.size());
        m_out.m_objects.push_back(scanned);
        return true;
    }

    // An element's list: its objects scanned as children, any other list only checked.
    bool objectsArray(Field &field)
    {
        const qsizetype start = m_i;
        ++m_i; // '['
        blanks();
        field.firstChild = qsizetype(m_out.m_objects.size());
        field.childCount = 0;
        if (peek() == ']') {
            ++m_i;
            return true;
        }
        if (peek() != '{') {
            m_i = start;
            field.childCount = -1;
            return skipValue(1);
        }
        while (true) {
            qsizetype entry = -1;
            if (peek() != '{' || !object(1, entry)) return false;
            ++field.childCount;
            blanks();
            if (peek() == ',') {
                ++m_i;
                blanks();
                continue;
            }
            if (peek() != ']') return false;
            ++m_i;
            return true;
        }
    }

    // Checks one value of any kind without keeping it (no escapes taken).
    bool skipValue(int depth)
    {
        if (depth > kDeepest) return false;
        const char open = peek();
        if (open != '[' && open != '{') {
            Field field;
            return value(field, depth);
        }
        const char close = open == '[' ? ']' : '}';
        ++m_i;
        blanks();
        if (peek() == close) {
            ++m_i;
            return true;
        }
        while (true) {
            if (open == '{') {
                qsizetype begin = 0, end = 0;
                if (!string(begin, end)) return false;
                blanks();
                if (peek() != ':') return false;
                ++m_i;
                blanks();
            }
            if (!skipValue(depth + 1)) return false;
            blanks();
            if (peek() == ',') {
                ++m_i;
                blanks();
                continue;
            }
            if (peek() != close) return false;
            ++m_i;
            return true;
        }
    }

    // The element's bytes, found by its brackets (texts followed), parsed by Qt: it must be
    // one object, or the run is not what the reader takes.
    bool parsedWhole()
    {
        const qsizetype start = m_i;
        int depth = 0;
        while (m_i < m_size) {
            const char c = m_data[m_i];
            if (c == '"') {
                for (++m_i; m_i < m_size && m_data[m_i] != '"'; ++m_i) {
                    if (m_data[m_i] == '\\') ++m_i;
                }
                if (m_i >= m_size) return false;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth < 0) return false;
                if (depth == 0) {
                    ++m_i;
                    break;
                }
            } else if (depth == 0) {
                return false; // not an object or a list
            }
            ++m_i;
        }
        if (depth != 0) return false;
        QJsonParseError error;
        const QJsonDocument document =
            QJsonDocument::fromJson(QByteArray::fromRawData(m_data + start, m_i - start), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
        Objects::Entry whole;
        whole.begin = start;
        whole.end = m_i;
        whole.parsedIndex = int(m_out.m_parsed.size());
        m_out.m_parsed.push_back(document.object());
        m_out.m_elements.push_back(qsizetype(m_out.m_objects.size()));
        m_out.m_objects.push_back(whole);
        return true;
    }

    qsizetype m_i;
    Objects &m_out;
    const char *m_data;
    qsizetype m_size;
    std::vector<Field> m_fieldScratch[2];
    QByteArray m_keyScratch[2];
    std::shared_ptr<const JsonRead::Layout> m_lastLayout[2];
};

bool Objects::scan(QByteArrayView text, qsizetype begin, qsizetype end, qsizetype count)
{
    m_text = text;
    m_elements.clear();
    m_objects.clear();
    m_fields.clear();
    m_layouts.clear();
    m_parsed.clear();
    m_elements.reserve(size_t(count));
    m_objects.reserve(size_t(count));
    if (begin < 0 || end > text.size() || begin > end) return false;
    Scanner scanner(*this, begin, end);
    for (qsizetype n = 0; n < count; ++n) {
        if (n > 0 && !scanner.separator()) return false;
        if (!scanner.element()) return false;
    }
    return scanner.atEnd();
}

QString Objects::text(const Field &field) const
{
    const char *const data = m_text.data();
    if (!field.escaped) return QString::fromUtf8(data + field.begin, field.end - field.begin);
    // The scan took only escapes of a simple character or of a code unit that is no surrogate.
    QByteArray utf8;
    utf8.reserve(field.end - field.begin);
    for (qsizetype i = field.begin; i < field.end;) {
        const char *const escape = static_cast<const char *>(std::memchr(data + i, '\\', size_t(field.end - i)));
        const qsizetype stop = escape ? qsizetype(escape - data) : field.end;
        utf8.append(data + i, stop - i);
        if (!escape) break;
        const char kind = data[stop + 1];
        i = stop + 2;
        switch (kind) {
        case 'b': utf8.append('\b'); break;
        case 'f': utf8.append('\f'); break;
        case 'n': utf8.append('\n'); break;
        case 'r': utf8.append('\r'); break;
        case 't': utf8.append('\t'); break;
        case 'u': {
            char32_t unit = 0;
            for (qsizetype k = i; k < i + 4; ++k)
                unit = unit * 16 + char32_t(escapeHexDigit(data[k]));
            i += 4;
            // UTF-8 of a code point under 0x10000.
            if (unit < 0x80) {
                utf8.append(char(unit));
            } else if (unit < 0x800) {
                utf8.append(char(0xC0 | (unit >> 6))).append(char(0x80 | (unit & 0x3F)));
            } else {
                utf8.append(char(0xE0 | (unit >> 12)))
                    .append(char(0x80 | ((unit >> 6) & 0x3F)))
                    .append(char(0x80 | (unit & 0x3F)));
            }
            break;
        }
        default: utf8.append(kind); break; // '"', '\\' and '/'
        }
    }
    return QString::fromUtf8(utf8);
}

const QJsonObject &Objects::parsed(qsizetype o) const
{
    const Entry &entry = m_objects[size_t(o)];
    if (entry.parsedIndex < 0) {
        entry.parsedIndex = int(m_parsed.size());
        m_parsed.push_back(
            QJsonDocument::fromJson(QByteArray::fromRawData(m_text.data() + entry.begin, entry.end - entry.begin))
                .object());
    }
    return m_parsed[size_t(entry.parsedIndex)];
}

} // namespace JsonScan
