// JSON text written without a Json value: texts come out byte for byte as a dump with the
// replace handler writes them, numbers read back as the same value and kind.
#include "json.h"
#include "json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using pubserver::Json;
namespace jsontext = pubserver::jsontext;

namespace {
std::string stringText(std::string_view text)
{
    std::string out;
    jsontext::appendString(out, text);
    return out;
}

// Reference text for the string tests. Indent -1 gives compact output, ensure_ascii off keeps
// valid non-ASCII bytes as they are, and the replace handler puts U+FFFD where the default strict
// one would throw on ill-formed UTF-8.
std::string dumpedReplacing(std::string_view text)
{
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string realText(double x)
{
    std::string out;
    jsontext::appendReal(out, x);
    return out;
}

// Copies the bit pattern, since reading an integer through a double pointer would break the
// aliasing rules. NaN and infinity patterns pass through too, so callers filter them.
double bitsToDouble(std::uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
} // namespace

TEST(JsonTextTest, TextsAreEscapedAndIllFormedUtf8Replaced)
{
    using namespace std::string_literals;
    struct Case
    {
        const char *what;
        std::string text;
        std::string written;
    };
    // The number of replacements depends on where a sequence breaks. E2 82 is a valid start, so
    // before "(" both bytes become one U+FFFD. 80 may not follow E0, so E0 80 AF becomes three,
    // and with two for C0 AF that case expects five. The s suffix keeps the zero byte, at which a
    // plain literal would end.
    const Case cases[] = {
        {"empty", "", R"("")"},
        {"plain", "acc_cash 1101", R"("acc_cash 1101")"},
        {"quote and backslash", R"(a "b" \c\)", R"("a \"b\" \\c\\")"},
        {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"other control characters", "\x01\x1f"s + "\0x"s, R"("\u0001\u001f\u0000x")"},
        {"delete and slash as they are", "\x7f/", "\"\x7f/\""},
        {"Arabic", "قيد يومية", "\"قيد يومية\""},
        {"three and four byte characters", "€ \xF0\x9F\x93\x9A", "\"€ \xF0\x9F\x93\x9A\""},
        {"a lone byte", "a\xFF!", "\"a\xEF\xBF\xBD!\""},
        {"a lone continuation byte", "\x80", "\"\xEF\xBF\xBD\""},
        {"a sequence cut at the end", "ق\xD9", "\"ق\xEF\xBF\xBD\""},
        {"a sequence broken by ASCII: the ASCII stays", "\xE2\x82(", "\"\xEF\xBF\xBD(\""},
        {"a sequence broken by a lead byte: that character stays", "\xE2\xD9\x82", "\"\xEF\xBF\xBD\xD9\x82\""},
        {"an overlong form, byte by byte", "\xC0\xAF\xE0\x80\xAF",
         "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"a surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"the highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"an escape after a replacement", "\xFE\n", "\"\xEF\xBF\xBD\\n\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stringText(c.text), c.written);
        // The fixed text pins the expected bytes, and this second check ties them to the library
        // in use.
        EXPECT_EQ(stringText(c.text), dumpedReplacing(c.text));
    }
}

// Random bytes, most of them near the edges of UTF-8's ranges, against the library's writer.
TEST(JsonTextTest, AnyBytesAreWrittenAsTheLibraryWritesThem)
{
    const unsigned char edges[] = {0x00, 0x0a, 0x1f, 0x20, '"',  '\\', 0x7f, 0x80, 0x8f, 0x90, 0x9f,
                                   0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xd9, 0xdf, 0xe0, 0xe1, 0xec, 0xed,
                                   0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff, 'a',  'z'};
    // A fixed seed repeats the same run with the same standard library, so a reported case number
    // can be found again.
    std::mt19937 random(20240517);
    std::uniform_int_distribution<int> length(0, 12);
    // Both bounds are inclusive, hence the -1. The entries are one byte each, so sizeof is their
    // count.
    std::uniform_int_distribution<int> pick(0, int(sizeof edges) - 1);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int i = 0; i < 50000; ++i) {
        std::string text(std::size_t(length(random)), '\0');
        // Odd cases draw from the edge bytes, even ones from all 256 values. A length of 0 leaves
        // the empty text, which is checked as well.
        for (char &c : text)
            c = char(i % 2 ? edges[pick(random)] : anyByte(random));
        const std::string written = stringText(text);
        ASSERT_EQ(written, dumpedReplacing(text)) << "bytes of case " << i;
        // With exceptions off, a parse failure returns a discarded value, so this shows the output
        // is valid JSON.
        ASSERT_FALSE(Json::parse(written, nullptr, false).is_discarded());
    }
}

TEST(JsonTextTest, RealsReadBackAsTheSameRealInTheFewestDigits)
{
    struct Case
    {
        double x;
        const char *written;
    };
    // Whole values keep ".0" so that they read back as reals, not integers. JSON has no spelling
    // for NaN or infinity, so those become null.
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {8534.0, "8534.0"},
        {-250.0, "-250.0"},
        {0.1, "0.1"},
        {1234.56, "1234.56"},
        {-1234.56, "-1234.56"},
        {1e-7, "1e-07"},
        {1e20, "1e+20"},
        {999999999999.99, "999999999999.99"},
        {0.1 + 0.2, "0.30000000000000004"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(realText(c.x), c.written) << c.x;

    // Any finite double: the same value, and a real again, when read.
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        const double x = bitsToDouble(random());
        // Patterns with all exponent bits set, about 1 in 2048, are written as null and cannot
        // round-trip.
        if (!std::isfinite(x)) continue;
        const std::string written = realText(x);
        const Json read = Json::parse(written, nullptr, false);
        ASSERT_TRUE(read.is_number_float()) << written;
        // -0.0 == 0.0 holds, so the value comparison alone would miss a lost sign.
        ASSERT_EQ(std::signbit(read.get<double>()), std::signbit(x)) << written;
        ASSERT_EQ(read.get<double>(), x) << written;
    }
    // Amounts in cents up to the most the books hold: the very text the library writes.
    std::uniform_int_distribution<std::int64_t> cents(-100000000000000, 100000000000000);
    for (int i = 0; i < 100000; ++i) {
        // At most 10^14 cents, below 2^53, so the conversion is exact and only the division
        // rounds: 12345 becomes 123.45.
        const double x = double(cents(random)) / 100.0;
        ASSERT_EQ(realText(x), Json(x).dump());
    }
}

TEST(JsonTextTest, IntegersAreWrittenWhole)
{
    // 9007199254740993 is 2^53 + 1, which a double would round to ...992. The minimum has no
    // positive counterpart in 64 bits, so negating it to write its digits would overflow.
    for (const std::int64_t n : {std::int64_t(0), std::int64_t(-1), std::int64_t(9007199254740993),
                                 std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        std::string out;
        jsontext::appendInteger(out, n);
        EXPECT_EQ(out, Json(n).dump());
    }
}
