#pragma once
// The trial balance as the screen and its printout show it: each row's debit and credit,
// the two totals, and the explanation card shown when the totals disagree (the balance
// sheet's card works the same way with its two totals). Whether a card shows is decided
// in whole piastres, so that 1000.00 against 999.995 counts as balanced.
#include "models/app_exception.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace TrialBalance {

struct Amounts
{
    double debit = 0;
    double credit = 0;
};

// One account of the server's trial balance, read once from its answer; the trial balance,
// the final accounts (domain/final_accounts.h), the accounting statistics
// (domain/accounting_statistics.h), their screens and their printouts take these rows.
//
// Debit: the first present (not null) of "totalDebit", "totaldebit", "debit"; credit
// likewise; 0 when none is. A number, or a text holding one. A value that is neither is kept
// out of the amount (it counts as 0) and its key is recorded in `unreadable`, debit first,
// so that the screen can say which value it could not read. Texts absent, null or of another
// kind read as empty; one of another kind is recorded in `notTexts` (and "id" also when it
// is absent or null: every account has one), so that a rule that reads it can refuse it.
struct Row
{
    QString id;
    QString code;
    QString name;
    QString type; // the type label ("الأصول", "الخصوم", ...) or its digit
    QString parentId; // "parentid"; empty for a top-level account
    Amounts amounts;
    QStringList unreadable;
    QStringList notTexts;
};
Row readRow(const QJsonObject &row);
QList<Row> read(const QList<QJsonObject> &rows);

// The failure of the first unreadable amount, in row order ("Trial-balance \"debit\" is not a
// number"); none when every amount was read.
std::optional<FormatException> firstUnreadable(const QList<Row> &rows);
// The failure that an unreadable amount (`key` from Row::unreadable) or a text of another
// kind (`key` from Row::notTexts) stands for.
FormatException notANumber(const QString &key);
FormatException notAText(const QString &key);

// Sums of every row's debit and credit from 0 in row order, negative values as they are and
// an unreadable value as 0. The screen's totals row and the printout's are this one sum.
Amounts totals(const QList<Row> &rows);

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
ShownRow shownRow(const Row &row);

// An amount in whole piastres (rounded half away from zero at two decimals).
qint64 piastres(double amount);

struct Imbalance
{
    qint64 differencePiastres = 0; // |first total - second total|, above 1
    bool firstIsGreater = false; // debit above credit; assets above liabilities and equity

    // The difference with two decimals followed by " ج.م", e.g. "0.02 ج.م".
    QString amountText() const;
};

// None when the two totals differ by at most one piastre.
std::optional<Imbalance> imbalance(double firstTotal, double secondTotal);

// The trial balance's card, given its debit and credit totals.
namespace Card {
QString title(); // "خطأ محاسبي جسيم: عدم توازن!"
QString explanation();
QString sideText(const Imbalance &imbalance); // "الجانب الدائن (Credit)" or "الجانب المدين (Debit)"
QString suggestion(const Imbalance &imbalance); // the text of the suggestion box
} // namespace Card

// The balance sheet's card, given total assets and total liabilities with equity.
namespace BalanceSheetCard {
QString title(); // "خطأ في توازن الميزانية العمومية!"
QString explanation();
QString sideText(const Imbalance &imbalance); // "الخصوم وحقوق الملكية" or "الأصول"
QString suggestion(const Imbalance &imbalance); // three lines
} // namespace BalanceSheetCard

} // namespace TrialBalance
