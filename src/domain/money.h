#pragma once
// Amounts: rounding and the two written forms every screen, document and spreadsheet uses.
// Digits 0 to 9, a point before the decimals, a minus sign in front of negative values, no
// thousands separator. Halves round away from zero on the value as written in its shortest
// decimal form, so 2.675 rounds to 2.68 although its binary double lies just below.
#include <QString>

namespace Money {

// The value rounded to `decimals` places (0: whole). A value that is not finite gives 0.
double round(double value, int decimals = 2);

// Exactly `decimals` decimals: fixed(2.5, 2) is "2.50". A result of zero carries no minus
// sign; a value that is not finite is written as zero.
QString fixed(double value, int decimals = 2);

// Rounded to at most `maxDecimals` places, without trailing zeros or a bare point:
// plain(2.50) is "2.5", plain(3.0) is "3".
QString plain(double value, int maxDecimals = 2);

// The shortest decimal text that reads back as the same double, with at least one decimal and
// no rounding: shortest(150) is "150.0", shortest(12.25) "12.25", shortest(0.1 + 0.2)
// "0.30000000000000004". Zero (also -0) and a value that is not finite are written "0.0".
QString shortest(double value);

// The signed form for right-to-left text (screens and documents): fixed(), a negative value
// inside a left-to-right isolate (U+2066 ... U+2069). Without it the bidirectional layout of a
// right-to-left line carries the minus sign to the far side of the digits ("480.00-"); a mark
// in its place would make a text that starts with the amount ("-750 ج.م") a left-to-right
// line, the currency on the other side from a positive amount's. Spreadsheets and other plain
// values take fixed().
QString signedFixed(double value, int decimals = 2);

// An amount column's cell (trial balance, journal, ledger): "-" for an amount that writes as
// zero, otherwise the signed form, negative amounts included.
QString amountCell(double value, int decimals = 2);

// A left-to-right mark, for dates and paths inside right-to-left text.
inline constexpr char16_t leftToRightMark = u'\u200E';
// The isolate signedFixed() puts a negative value in.
inline constexpr char16_t leftToRightIsolate = u'\u2066';
inline constexpr char16_t popDirectionalIsolate = u'\u2069';

} // namespace Money
