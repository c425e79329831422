#pragma once
// The amount rules of the commercial documents (sales invoices, quotations, returns). Every
// editor, list, PDF and spreadsheet calls these; nothing re-derives them.
//
// Rounding: to the nearest whole number, halves away from zero (2.5 → 3, −2.5 → −3,
// 2.4 → 2). A value that is not finite counts as 0.
//
// Net total of a document with lines summing to T, a cash discount and a percentage:
//   T' = r(T), C = r(cash), P = r(percent), A = r(T' − C), N = r(A − P/100 × A), N < 0 → 0.
// 1000 − 100 cash − 10 % gives A 900 and N 810; a percentage of 150 gives 0.
//
// Currency: an amount a in pounds is r(a × m / d) in the document's currency, the
// multiplication first; a factor that is 0 or not a number counts as 1. 810 at 1/50 is 16.
#include <QString>
#include <optional>

namespace DocumentMath {

double roundHalfAway(double x); // 2.5 → 3, −2.5 → −3, 0.49999999999999994 → 0

struct NetTotal
{
    double total; // the rounded lines total
    double cashDiscount; // rounded
    double percentDiscount; // rounded
    double afterCash; // A
    double net; // N
};
NetTotal netTotal(double linesTotal, double cashDiscount, double percentDiscount);

double currencyAmount(double amount, double multiplyBy, double divideBy);

// The discount row of a screen's summary (every editor's totals, every details dialog):
// the total less the net, shown whenever that is above 0, however small against the total.
// None when there is no row.
std::optional<double> screenDiscount(double total, double net);

// The discount row of a printed document, from its total and net as printed: the
// difference, its percent of the total (rounded; 0 when the total is not above 0), and
// whether the row is printed: both above 0, so paper never prints a "0%" row. The screens'
// currency rows show the printed currency figures and decide by this too.
struct PrintedDiscount
{
    double amount = 0;
    int percent = 0;
    bool shown = false;
};
PrintedDiscount printedDiscount(double total, double net);

// Net of a return in the invoice's currency: the cash discount (in pounds, rounded) is
// brought into the currency by one factor only — divided by d when d > 1, else multiplied
// by m when m > 1 — then A = r(CR − c), x = A − P/100 × A (P rounded), floor 0, CN = r(x).
// CR 6, cash 50 at 1/50 gives 5.
double returnCurrencyNet(double currencyReturnTotal, double cashDiscount, double percentDiscount, double multiplyBy,
                         double divideBy);

// What is left to return of a sold quantity; never below 0.
int remainingReturnable(int sold, int alreadyReturned);

// The share of an invoice's cash discount a partial return carries back:
// cash × returnTotal / invoiceTotal, not above the whole discount; the whole discount when
// the invoice total is 0. A return of 100 from an invoice of 400 with 50 off carries 12.5.
double cashDiscountShare(double cashDiscount, double returnTotal, double invoiceTotal);

// A line sells below cost when price × (1 − percent/100) is under the book's cost; the
// percentage is taken as typed (not rounded), the cash discount plays no part.
bool isBelowCost(double price, double percentDiscount, double cost);

// ---- reading the editors' texts ----

// A decimal number, blanks around it ignored; none when the text is not one.
std::optional<double> readNumber(const QString &text);
// readNumber, or `fallback` when the text is empty or not a number.
double readNumberOr(const QString &text, double fallback);
// A whole number with an optional sign, blanks ignored; none when it is not one.
std::optional<int> readWhole(const QString &text);
// A factor of the currency box: 1 when empty, not a number or 0.
double readFactor(const QString &text);

// The discounts of a document as typed: a negative cash discount or a percentage outside
// 0–100 gives its message; texts that are not numbers count as 0 and pass.
std::optional<QString> discountRule(const QString &cashText, const QString &percentText);

// An Egyptian mobile: 11 digits, "01" then 0, 1, 2 or 5.
bool isEgyptianMobile(const QString &phone);

} // namespace DocumentMath
