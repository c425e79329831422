#pragma once
// The trial balance as the screen and its printout show it: each row's debit and credit,
// the two totals, and the explanation card shown when the totals disagree (the balance
// sheet's card works the same way with its two totals). Whether a card shows is decided
// in whole piastres, so that 1000.00 against 999.995 counts as balanced.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace TrialBalance {

struct Amounts
{
    double debit = 0;
    double credit = 0;
};

// Debit: the first present of "totalDebit", "totaldebit", "debit"; credit likewise; 0 when
// none is. A number, or a text holding one; anything else throws FormatException.
Amounts amountsOf(const QJsonObject &row);

// Sums of every row's debit and credit, negative values as they are.
Amounts totals(const QList<QJsonObject> &rows);

// As amountsOf, for the printout, which never fails: a value that is neither a number nor
// a text holding one counts as 0.
Amounts printedAmountsOf(const QJsonObject &row);
Amounts printedTotals(const QList<QJsonObject> &rows);

// A printed amount cell, as the screen shows it: "-" for zero, otherwise two decimals with
// the sign (Money::amountCell).
QString printedAmount(double amount);

// A row as the screen shows it: an account without movement shows empty texts and "-";
// otherwise its debit and credit as Money::amountCell writes them ("-" for zero, a negative
// amount with its sign, as the printout has it).
struct ShownRow
{
    QString code;
    QString name;
    QString debit;
    QString credit;
};
ShownRow shownRow(const QJsonObject &row);

// An amount in whole piastres (rounded half away from zero at two decimals).
qint64 piastres(double amount);

struct Imbalance
{
    qint64 differencePiastres = 0; // |first total - second total|, above 1
    bool firstIsGreater = false;   // debit above credit; assets above liabilities and equity

    // The difference with two decimals followed by " ج.م", e.g. "0.02 ج.م".
    QString amountText() const;
};

// None when the two totals differ by at most one piastre.
std::optional<Imbalance> imbalance(double firstTotal, double secondTotal);

// The trial balance's card, given its debit and credit totals.
namespace Card {
QString title();        // "خطأ محاسبي جسيم: عدم توازن!"
QString explanation();
QString sideText(const Imbalance &imbalance);   // "الجانب الدائن (Credit)" or "الجانب المدين (Debit)"
QString suggestion(const Imbalance &imbalance); // the text of the suggestion box
} // namespace Card

// The balance sheet's card, given total assets and total liabilities with equity.
namespace BalanceSheetCard {
QString title();        // "خطأ في توازن الميزانية العمومية!"
QString explanation();
QString sideText(const Imbalance &imbalance);   // "الخصوم وحقوق الملكية" or "الأصول"
QString suggestion(const Imbalance &imbalance); // three lines
} // namespace BalanceSheetCard

} // namespace TrialBalance
