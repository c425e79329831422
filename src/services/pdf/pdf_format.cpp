/*
 * Leaves number formatting to Money::fixed, so documents round as it does.
 */
#include "services/pdf/pdf_format.h"

#include "domain/money.h"

namespace Pdf {

QString formatFixed(double value, int decimals)
{
    return Money::fixed(value, decimals);
}

} // namespace Pdf
