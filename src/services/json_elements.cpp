#include "services/json_elements.h"

namespace JsonElements {
namespace {

bool isJsonBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

qsizetype skipBlanks(QByteArrayView text, qsizetype i)
{
    while (i < text.size() && isJsonBlank(text[i])) ++i;
    return i;
}

// The index after the string that opens at `open`, or -1 when it is not closed.
qsizetype afterString(QByteArrayView text, qsizetype open)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = open + 1; i < size; ++i) {
        const char c = data[i];
        if (c == '"') return i + 1;
        if (c == '\\') ++i; // the escaped byte (a quote or a backslash among them)
    }
    return -1;
}

} // namespace

std::optional<QList<Range>> split(QByteArrayView text)
{
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype i = skipBlanks(text, 0);
    if (i == size || data[i] != '[') return std::nullopt;
    i = skipBlanks(text, i + 1);
    QList<Range> elements;
    if (i < size && data[i] == ']')
        return skipBlanks(text, i + 1) == size ? std::optional(elements) : std::nullopt;
    while (true) {
        if (i == size || data[i] == ',' || data[i] == ']') return std::nullopt;
        const qsizetype begin = i;
        int depth = 0;
        while (i < size) {
            const char c = data[i];
            if (c == '"') {
                i = afterString(text, i);
                if (i < 0) return std::nullopt;
                continue;
            }
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (depth == 0) break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            ++i;
        }
        if (i == size) return std::nullopt;
        qsizetype end = i;
        while (end > begin && isJsonBlank(data[end - 1])) --end;
        elements.append(Range{begin, end});
        if (data[i] == ',') {
            i = skipBlanks(text, i + 1);
            continue;
        }
        if (data[i] != ']') return std::nullopt;
        return skipBlanks(text, i + 1) == size ? std::optional(elements) : std::nullopt;
    }
}

} // namespace JsonElements
