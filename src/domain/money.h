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

} // namespace Money
