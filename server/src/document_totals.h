#pragma once
// The amounts of a commercial document worked out from its lines, discounts and currency
// factors by the client's own rule (document_math in the client): a header that does not
// agree within a piastre is refused, so that the ledger and the parties' accounts never
// follow a figure the lines do not give.
//
// Rounding: to the nearest whole number, halves away from zero. A line's total is its
// quantity times its price, rounded or not (quotation lines keep the product as typed);
// T = r(sum of the line totals), C = r(cash), P = r(percent), A = r(T - C),
// N = r(A - P/100 x A), at least 0. Currency (when the header names one): an invoice's or
// quotation's net is r(N x m / d); a return's is worked out from its lines' currency totals
// (the invoice's currency prices times the quantities), the cash discount brought over by
// one factor only, as the client's return editor does.
#include "json.h"

#include <optional>
#include <string>
#include <vector>

namespace pubserver::document_totals {

enum class Rule {
    Invoice, // sales and purchase invoices, quotations
    Return, // sales and purchase returns
};

// The figures as worked out, for the caller's posting.
struct Figures
{
    double total = 0;
    double netTotal = 0;
    bool currency = false; // the header names a currency
    double currencyNetTotal = 0;
};

// For each line of a return, the line of its invoice it returns (nullptr: none).
using SoldLines = std::vector<const Json *>;

// Checks `header` against `items`; throws HttpError(400) with an Arabic text when the
// document has no lines, a currency factor outside 10^-6..10^6, a negative cash discount or
// one above the lines' total, a negative price or cost, a percentage outside 0-100, a
// worked-out figure beyond the amounts the books hold (a line's cost of goods and the
// document's among them), or a figure that disagrees. A return
// in a currency needs `sold` (its invoice's lines): its lines' currency prices are the
// invoice lines'. On success the header's total, net and (with a currency) currency net hold
// the worked-out figures, and a currency return's lines their currency price and total.
Figures check(Json &header, Json &items, Rule rule, const SoldLines *sold = nullptr);

// Which net of a saved document money moves by (its party's movements, the treasury's record
// of a cash document, the cash side of its entry): the net in its currency
// ("currencyNetTotal") when it names a currency (a text, not empty) and carries that net as
// a number; else its net in pounds ("netTotal").
struct CountedNet
{
    const char *key;
    std::optional<std::string> currency; // set when the currency's net counts
};
CountedNet countedNet(const Json &document);

// Rounding of the client: to a whole number, halves away from zero; not finite: 0.
double roundHalfAway(double x);

} // namespace pubserver::document_totals
