/*
 * Cuts the text of a JSON array into the byte ranges of its elements by following only strings and
 * bracket depth. split() does it in one pass over a whole text. Splitter::feed() is the same scan
 * as a state machine: its phase, depth and indexes are kept between calls, so it can stop at any
 * byte and go on with the next. finish() feeds what is left and gives the ranges only if the array
 * has closed.
 */
#include "services/json_elements.h"

#include <cstring>

namespace JsonElements {
namespace {

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

qsizetype skipBlanks(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && isJsonBlank(text[i]))
        ++i;
    return i;
}

// The index after the string that opens at `open`, or -1 when it is not closed. Jumps from
// quote to quote (memchr), so a long text costs a search, not a test per byte: a quote
// preceded by an odd run of backslashes is escaped, an even run escapes only itself.
qsizetype afterString(QByteArrayView text, qsizetype open)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = open + 1; i < size;) {
        const void *found = std::memchr(data + i, '"', size_t(size - i));
        if (!found) return -1;
        const qsizetype quote = static_cast<const char *>(found) - data;
        qsizetype backslashes = 0;
        while (quote - 1 - backslashes > open && data[quote - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0) return quote + 1;
        i = quote + 1;
    }
    return -1;
}

} // namespace

// In "[1, {"a":2} ]" the elements are [1, 2) and [4, 11): the blanks after the comma and before
// the closing bracket belong to neither.
std::optional<QList<Range>> split(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = skipBlanks(text, 0);
    if (i == size || data[i] != '[') return std::nullopt;
    i = skipBlanks(text, i + 1);
    QList<Range> elements;
    // An empty array gives an empty list, which is not the same answer as none.
    if (i < size && data[i] == ']') return skipBlanks(text, i + 1) == size ? std::optional(elements) : std::nullopt;
    while (true) {
        // Reached at the start and after each comma, so "[,1]", "[1,]" and a text that ends after
        // a comma are refused here.
        if (i == size || data[i] == ',' || data[i] == ']') return std::nullopt;
        const qsizetype begin = i;
        int depth = 0;
        while (i < size) {
            const char c = data[i];
            if (c == '"') {
                // Strings are jumped over whole, so commas and brackets inside them do not count.
                i = afterString(text, i);
                if (i < 0) return std::nullopt;
                continue;
            }
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                // At depth 0 the bracket is the outer array's own. The two kinds share one depth,
                // so "[{]]" gives the single element "{]".
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            ++i;
        }
        if (i == size) return std::nullopt;
        qsizetype end = i;
        while (end > begin && isJsonBlank(data[end - 1]))
            --end;
        elements.append(Range{begin, end});
        if (data[i] == ',') {
            i = skipBlanks(text, i + 1);
            continue;
        }
        // The scan can also stop at a "}" of depth 0, as in "[1}".
        if (data[i] != ']') return std::nullopt;
        return skipBlanks(text, i + 1) == size ? std::optional(elements) : std::nullopt;
    }
}

// Each index counts from the start of `text`, so every call must pass a text that begins at the
// same byte, unless drop() has moved that start.
void Splitter::feed(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = m_at;
    while (i < size) {
        switch (m_phase) {
        case Phase::Opening:
            i = skipBlanks(text, i);
            if (i == size) break;
            m_phase = data[i] == '[' ? Phase::First : Phase::Failed;
            ++i;
            break;
        case Phase::First:
        case Phase::Next:
            i = skipBlanks(text, i);
            // Out of bytes: the phase stays, and the next feed() goes on from here.
            if (i == size) break;
            // Only the First phase takes a closing bracket here: "[]" closes, "[1,]" fails.
            if (m_phase == Phase::First && data[i] == ']') {
                m_phase = Phase::Closed;
                ++i;
            } else if (data[i] == ',' || data[i] == ']') {
                m_phase = Phase::Failed;
            } else {
                // The byte is not consumed: Element must still see it, as it may open a string or
                // a bracket.
                m_phase = Phase::Element;
                m_begin = i;
                m_depth = 0;
            }
            break;
        case Phase::Element: {
            while (i < size) {
                const char c = data[i];
                if (c == '"') {
                    m_phase = Phase::Text;
                    m_open = i++;
                    break;
                }
                if (c == '[' || c == '{') {
                    ++m_depth;
                } else if (c == ']' || c == '}') {
                    if (m_depth == 0) break;
                    --m_depth;
                } else if (c == ',' && m_depth == 0) {
                    break;
                }
                ++i;
            }
            // Without a delimiter the element is still open; m_begin and m_depth carry it into the
            // Text phase or the next feed().
            if (m_phase == Phase::Text || i == size) break;
            qsizetype end = i;
            while (end > m_begin && isJsonBlank(data[end - 1]))
                --end;
            m_elements.append(Range{m_begin, end});
            m_phase = data[i] == ',' ? Phase::Next : data[i] == ']' ? Phase::Closed : Phase::Failed;
            ++i;
            break;
        }
        case Phase::Text: {
            // As afterString, from where the last search stopped.
            const void *found = std::memchr(data + i, '"', size_t(size - i));
            // These bytes hold no quote, so the next feed() searches only the new ones.
            if (!found) {
                i = size;
                break;
            }
            const qsizetype quote = static_cast<const char *>(found) - data;
            qsizetype backslashes = 0;
            // Counts back as far as the opening quote, so a run of backslashes that came with an
            // earlier feed() still counts.
            while (quote - 1 - backslashes > m_open && data[quote - 1 - backslashes] == '\\')
                ++backslashes;
            // m_begin and m_depth are untouched, so the element goes on where the string
            // interrupted it.
            if (backslashes % 2 == 0) m_phase = Phase::Element;
            i = quote + 1;
            break;
        }
        case Phase::Closed:
            i = skipBlanks(text, i);
            if (i < size) m_phase = Phase::Failed;
            break;
        // Failure is final: later bytes are passed over unread.
        case Phase::Failed: i = size; break;
        }
    }
    m_at = i;
}

// With [1, 2) and [4, 11) found, drop(4, 1) leaves [0, 7). While an element is open, `bytes` must
// not pass its first byte, or m_begin turns negative and its range is wrong. Between elements
// m_begin and m_open may turn negative, as both are set anew before they are used.
void Splitter::drop(qsizetype bytes, qsizetype elements)
{
    m_elements.remove(0, elements);
    for (Range &range : m_elements) {
        range.begin -= bytes;
        range.end -= bytes;
    }
    m_at -= bytes;
    m_begin -= bytes;
    m_open -= bytes;
}

std::optional<QList<Range>> Splitter::finish(QByteArrayView text)
{
    // Reads nothing when the whole text was fed already, as m_at is then at its end.
    feed(text);
    if (m_phase != Phase::Closed) return std::nullopt;
    return m_elements;
}

} // namespace JsonElements
