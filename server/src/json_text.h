#pragma once
// JSON text written straight into an answer, for lists too long to make a Json value of
// every row: building and dumping those took about half of such a list's time.
#include <cstdint>
#include <string>
#include <string_view>

namespace pubserver::jsontext {

// `text` as a JSON string, quotes included, escaped as a dump escapes it: UTF-8 passes as it
// is, and each ill-formed sequence (its longest valid start, or one byte) becomes U+FFFD, as
// a dump with the replace handler writes it. A plain dump throws there, in the middle of an
// answer, for a text the store never checked (one from an old file or an import).
void appendString(std::string &out, std::string_view text);
// The shortest text that reads back as x, with ".0" on a whole number as a dump writes it,
// so the client reads a real; null when x is not finite, as a dump writes it.
void appendReal(std::string &out, double x);
void appendInteger(std::string &out, std::int64_t n);

} // namespace pubserver::jsontext
