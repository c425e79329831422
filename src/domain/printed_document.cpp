/*
 * Works out the figures and captions that printed commercial documents show. totals() first
 * settles the currency, then the total and net in it, and derives the discount and the words from
 * those two. The remaining functions supply line figures, payment captions and the document head.
 */
#include "domain/printed_document.h"

#include "domain/document_math.h"
#include "domain/money.h"
#include "utils/number_to_word_ar.h"

#include <cmath>

namespace PrintedDocument {

double toCurrency(double pounds, const Amounts &a)
{
    // The editors' rule, so that paper and screen agree (a factor of 0 counts as 1).
    return DocumentMath::currencyAmount(pounds, a.multiplyBy.value_or(1), a.divideBy.value_or(1));
}

Totals totals(const Amounts &a)
{
    Totals t;
    t.currencyMode = a.currencyName && !a.currencyName->isEmpty();
    t.currencyLabel = t.currencyMode ? *a.currencyName : QStringLiteral("ج.م");
    if (t.currencyMode) {
        t.total = toCurrency(a.total, a);
        // A stored currency net above 0 wins over conversion. Otherwise, with a divisor of 50, a
        // total of 1000 and a net of 900 become 20 and 18, giving a discount of 2, or 10 percent.
        t.net = a.currencyNetTotal && *a.currencyNetTotal > 0 ? *a.currencyNetTotal : toCurrency(a.netTotal, a);
    } else {
        t.total = a.total;
        t.net = a.netTotal;
    }
    const DocumentMath::PrintedDiscount discount = DocumentMath::printedDiscount(t.total, t.net);
    t.discount = discount.amount;
    t.discountPercent = discount.percent;
    t.showDiscount = discount.shown;
    t.words =
        t.currencyMode ? NumberToArabicWords::convert(t.net, t.currencyLabel) : NumberToArabicWords::convert(t.net);
    return t;
}

double lineValue(double pounds, const std::optional<double> &currencyValue, bool currencyMode)
{
    // Currency values are cut, so 12.9 prints as 12.
    if (currencyMode && currencyValue && *currencyValue > 0) return std::trunc(*currencyValue);
    return Money::round(pounds, 0);
}

QString paymentKind(bool isCash, const QString &paymentSource)
{
    if (!isCash) return QStringLiteral("آجلة");
    return paymentSource == QLatin1String("treasury") ? QStringLiteral("نقدية خزينة") : QStringLiteral("نقدية بنك");
}

QString partyOrCash(const std::optional<QString> &name)
{
    return name ? *name : QStringLiteral("نقدي");
}

Header headerOf(const DocumentHeader &record, const QString &title, const QString &partyCaption)
{
    Header h;
    // Copies just the shared header part; the buyer and payment kind stay at their defaults until
    // make() fills them.
    static_cast<DocumentHeader &>(h) = record;
    h.title = title;
    h.partyCaption = partyCaption;
    return h;
}

} // namespace PrintedDocument
