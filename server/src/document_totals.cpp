#include "document_totals.h"

#include "document_keys.h"
#include "http_support.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace pubserver::document_totals {

namespace {
namespace keys = document_keys;
using Keys = keys::Key;

constexpr std::string_view kNoLines = "لا يمكن حفظ مستند بدون بنود";
constexpr std::string_view kZeroFactor = "معاملات تحويل العملة لا يمكن أن تكون صفراً";
constexpr std::string_view kNegativeFactor = "معاملات تحويل العملة لا يمكن أن تكون أقل من صفر";
constexpr std::string_view kNegativeCash = "الخصم النقدي لا يمكن أن يكون أقل من صفر.";
constexpr std::string_view kCashAboveTotal = "الخصم النقدي لا يمكن أن يكون أكبر من إجمالي المستند.";
constexpr std::string_view kBadPercentage = "نسبة الخصم يجب أن تكون من 0 إلى 100.";
constexpr std::string_view kFactorRange = "معاملات تحويل العملة يجب أن تكون من 0.000001 إلى 1000000";
constexpr std::string_view kNegativePrice = "السعر يجب أن يكون رقماً لا يقل عن صفر";
constexpr std::string_view kNegativeCost = "التكلفة يجب أن تكون رقماً لا يقل عن صفر";
constexpr std::string_view kTooLarge = " يتجاوز الحد المسموح";
constexpr std::string_view kReturnWithoutInvoice = "مرتجع بعملة أجنبية يجب أن يشير إلى فاتورته الأصلية";
constexpr std::string_view kNotOnInvoice = " لا يطابق الفاتورة الأصلية";
// A factor outside this range turns amounts the books hold into ones they cannot (10^12 at
// 10^-300 is 10^312) or into nothing.
constexpr double kLeastFactor = 1e-6;
constexpr double kMostFactor = 1e6;

// The first spelling that holds a number.
const Json *numberAt(const Json &object, const Keys &spellings)
{
    for (const char *key : spellings)
        if (auto it = object.find(key); it != object.end() && it->is_number()) return &*it;
    return nullptr;
}

double numberOr(const Json &object, const Keys &spellings, double fallback)
{
    const Json *value = numberAt(object, spellings);
    return value ? value->get<double>() : fallback;
}

// Within a piastre (and the rounding error of a double of that size).
bool agrees(double sent, double worked)
{
    return std::fabs(sent - worked) <= 0.01 + 1e-12 * std::fabs(worked);
}

std::string amountText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out == "-0" ? "0" : out;
}

[[noreturn]] void disagree(const std::string &what, double worked)
{
    throw HttpError(400, what + " لا يطابق البنود والخصم ومعامل العملة (المحسوب: " + amountText(worked) + ")");
}

// Every spelling of a figure that holds a number agrees with the worked-out value.
void checkFigure(const Json &object, const Keys &spellings, double worked, const std::string &what)
{
    for (const char *key : spellings)
        if (auto it = object.find(key); it != object.end() && it->is_number() && !agrees(it->get<double>(), worked))
            disagree(what, worked);
}

// The worked-out value under the first spelling and every other that is sent; a value sent
// as exactly that number is kept as written.
void setFigure(Json &object, const Keys &spellings, double worked)
{
    bool first = true;
    for (const char *key : spellings) {
        auto it = object.find(key);
        const bool same = it != object.end() && it->is_number() && it->get<double>() == worked;
        if ((first || it != object.end()) && !same) object[key] = worked;
        first = false;
    }
}

// A factor as the conversions use it: 1 when absent.
double factorOf(const Json &header, const Keys &spellings)
{
    const Json *value = numberAt(header, spellings);
    for (const char *key : spellings)
        if (auto it = header.find(key); it != header.end() && it->is_number()) {
            const double f = it->get<double>();
            if (f == 0) throw HttpError(400, std::string(kZeroFactor));
            if (f < 0) throw HttpError(400, std::string(kNegativeFactor));
            if (!(f >= kLeastFactor && f <= kMostFactor)) throw HttpError(400, std::string(kFactorRange));
        }
    return value ? value->get<double>() : 1.0;
}

// A worked-out figure the books can hold (sent ones are bounded alike), before rounding:
// rounding reads what is not finite as 0.
double held(double value, const std::string &what)
{
    if (!std::isfinite(value) || std::fabs(value) > kMaxAmount) throw HttpError(400, what + std::string(kTooLarge));
    return value;
}

double converted(double amount, double multiplyBy, double divideBy)
{
    return roundHalfAway(amount * multiplyBy / divideBy);
}

std::string lineName(const Json &line)
{
    for (const char *key : keys::bookName)
        if (auto it = line.find(key); it != line.end() && it->is_string()) return it->get<std::string>();
    return "";
}

// The net in the currency of a return: the cash discount is brought over by one factor only
// (divided when the divisor is above 1, else multiplied when the multiplier is).
double returnCurrencyNet(double currencyTotal, double cashDiscount, double percentage, double m, double d)
{
    double c = roundHalfAway(cashDiscount);
    if (d > 1)
        c = c / d;
    else if (m > 1)
        c = c * m;
    const double p = roundHalfAway(percentage);
    const double a = roundHalfAway(currencyTotal - c);
    double x = a - p / 100.0 * a;
    if (x < 0) x = 0;
    return roundHalfAway(held(x, "الصافي بالعملة"));
}

// A currency return line takes its currency price from the invoice line it returns; a line
// whose invoice line has none carries none and adds nothing. Answers its currency total.
double returnLineCurrency(Json &line, const Json *sold, double quantity, const std::string &name)
{
    const std::string what = "السعر بالعملة للبند \"" + name + "\"";
    const Json *soldPrice = sold ? numberAt(*sold, keys::currencyPrice) : nullptr;
    if (!soldPrice) {
        for (const Keys *spellings : {&keys::currencyPrice, &keys::currencyTotal})
            if (const Json *sent = numberAt(line, *spellings); sent && sent->get<double>() != 0)
                throw HttpError(400, what + std::string(kNotOnInvoice));
        return 0;
    }
    const double price = soldPrice->get<double>();
    for (const char *key : keys::currencyPrice)
        if (auto it = line.find(key); it != line.end() && it->is_number() && !agrees(it->get<double>(), price))
            throw HttpError(400, what + std::string(kNotOnInvoice));
    const double total = roundHalfAway(held(quantity * price, "الإجمالي بالعملة للبند \"" + name + "\""));
    checkFigure(line, keys::currencyTotal, total, "الإجمالي بالعملة للبند \"" + name + "\"");
    setFigure(line, keys::currencyPrice, price);
    setFigure(line, keys::currencyTotal, total);
    return total;
}
} // namespace

double roundHalfAway(double x)
{
    if (!std::isfinite(x)) return 0;
    const double r = std::round(x);
    return r == 0 ? 0.0 : r;
}

CountedNet countedNet(const Json &document)
{
    CountedNet net{keys::netTotal.name(), std::nullopt};
    if (!document.is_object()) return net;
    auto name = document.find(keys::currencyName.name());
    auto currencyNet = document.find(keys::currencyNetTotal.name());
    if (name != document.end() && name->is_string() && !name->get_ref<const std::string &>().empty()
        && currencyNet != document.end() && currencyNet->is_number()) {
        net.key = keys::currencyNetTotal.name();
        net.currency = name->get<std::string>();
    }
    return net;
}

Figures check(Json &header, Json &items, Rule rule, const SoldLines *sold)
{
    if (!items.is_array() || items.empty()) throw HttpError(400, std::string(kNoLines));

    const double cash = numberOr(header, keys::cashDiscount, 0);
    const double percentage = numberOr(header, keys::percentageDiscount, 0);
    if (cash < 0) throw HttpError(400, std::string(kNegativeCash));
    if (percentage < 0 || percentage > 100) throw HttpError(400, std::string(kBadPercentage));
    const double m = factorOf(header, keys::multiplyBy);
    const double d = factorOf(header, keys::divideBy);

    Figures f;
    for (const char *key : keys::currencyName)
        if (auto it = header.find(key); it != header.end() && !it->is_null()) {
            f.currency = it->is_string();
            break;
        }

    if (f.currency && rule == Rule::Return && !sold) throw HttpError(400, std::string(kReturnWithoutInvoice));

    double linesTotal = 0;
    double currencyLinesTotal = 0;
    double goodsCost = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Json &line = items[i];
        const double quantity = numberOr(line, keys::quantity, 0);
        const double price = numberOr(line, keys::price, 0);
        const double total = numberOr(line, keys::total, 0);
        const double product = quantity * price;
        const std::string name = lineName(line);
        if (price < 0) throw HttpError(400, std::string(kNegativePrice) + " (البند \"" + name + "\")");
        // A line's cost of goods (its quantity times "cost", else "cost_", as it is posted) is
        // bounded as its total is, and the document's as its total.
        for (const Keys *spellings : {&keys::cost, &keys::oldCost}) {
            const double cost = numberOr(line, *spellings, 0);
            if (cost < 0) throw HttpError(400, std::string(kNegativeCost) + " (البند \"" + name + "\")");
            held(quantity * cost, "التكلفة للبند \"" + name + "\"");
        }
        goodsCost += quantity * numberOr(line, keys::cost, numberOr(line, keys::oldCost, 0));
        linesTotal += total;
        // Quotation lines keep the product as typed; every other kind rounds it.
        if (!agrees(total, product) && !agrees(total, roundHalfAway(product)))
            disagree("إجمالي البند \"" + name + "\"", roundHalfAway(product));
        if (!f.currency) continue;
        if (rule == Rule::Return) {
            const double currencyTotal =
                returnLineCurrency(line, i < sold->size() ? (*sold)[i] : nullptr, quantity, name);
            if (quantity > 0) currencyLinesTotal += currencyTotal;
            continue;
        }
        const Json *currencyPrice = numberAt(line, keys::currencyPrice);
        if (currencyPrice)
            checkFigure(line, keys::currencyPrice, converted(price, m, d), "السعر بالعملة للبند \"" + name + "\"");
        // An invoice line converts its total; a return line multiplies the invoice's
        // currency price by the quantity returned.
        if (const Json *currencyTotal = numberAt(line, keys::currencyTotal)) {
            const double sent = currencyTotal->get<double>();
            const double ofTotal = converted(total, m, d);
            const bool ok = agrees(sent, ofTotal)
                            || (currencyPrice && agrees(sent, roundHalfAway(quantity * currencyPrice->get<double>())));
            if (!ok) disagree("الإجمالي بالعملة للبند \"" + name + "\"", ofTotal);
            checkFigure(line, keys::currencyTotal, sent, "الإجمالي بالعملة للبند \"" + name + "\"");
            if (quantity > 0) currencyLinesTotal += sent;
        }
    }
    held(goodsCost, "تكلفة البضاعة");
    f.total = roundHalfAway(held(linesTotal, "إجمالي المستند"));
    const double c = roundHalfAway(cash);
    // Its net would be 0: the goods leave (or enter) the stock and nobody owes anything.
    if (c > f.total) throw HttpError(400, std::string(kCashAboveTotal));
    const double p = roundHalfAway(percentage);
    const double a = roundHalfAway(f.total - c);
    f.netTotal = roundHalfAway(a - (p / 100.0) * a);
    if (f.netTotal < 0) f.netTotal = 0;
    checkFigure(header, keys::total, f.total, "إجمالي المستند");
    checkFigure(header, keys::netTotal, f.netTotal, "صافي المستند");

    if (f.currency) {
        f.currencyNetTotal =
            rule == Rule::Return
                ? returnCurrencyNet(roundHalfAway(held(currencyLinesTotal, "الإجمالي بالعملة")), cash, percentage, m, d)
                : roundHalfAway(held(f.netTotal * m / d, "الصافي بالعملة"));
        checkFigure(header, keys::currencyNetTotal, f.currencyNetTotal, "الصافي بالعملة");
        setFigure(header, keys::currencyNetTotal, f.currencyNetTotal);
    } else {
        // Nothing is converted: only nothing or 0 agrees.
        checkFigure(header, keys::currencyNetTotal, 0, "الصافي بالعملة");
    }
    setFigure(header, keys::total, f.total);
    setFigure(header, keys::netTotal, f.netTotal);
    return f;
}

} // namespace pubserver::document_totals
