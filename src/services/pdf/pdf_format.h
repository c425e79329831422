#pragma once
// How documents write numbers: digits 0 to 9, a point before the decimals, a minus sign in
// front of negative values, no thousands separator, a fixed number of decimals with halves
// rounded away from zero.
#include <QString>

namespace Pdf {

// The value with exactly `decimals` decimals (0: none). Rounds the value as written in its
// shortest decimal form, so 2.675 gives 2.68 although its binary double lies just below.
// A result of zero carries no minus sign; a value that is not finite is written 0.
QString formatFixed(double value, int decimals);

} // namespace Pdf
