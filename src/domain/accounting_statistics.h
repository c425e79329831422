#pragma once
// The accounting statistics' account rows: one per trial-balance row (TrialBalance::read),
// with its nature, its movements and its current balance in whole pounds. The screen's
// table and the printed report show these rows.
#include "domain/trial_balance.h"
#include "models/accounting_models.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace AccountingStatistics {

// The position of a type label in AccountType: "الخصوم" 1, "حقوق الملكية" 2, "الإيرادات" 3,
// "المصروفات" 4; every other text (assets and "التكاليف" included) and the empty text 0.
int typeToIndex(const QString &type);

struct Row
{
    QString name; // "بدون اسم" when the account has none
    QString code;
    std::optional<AccountType> type; // none when the row's type is no text
    QString nature; // "مدين", "دائن", or "" without a type
    int movements = 1; // the trial balance gives one per account
    double balance = 0; // debit - credit, whatever the nature
    QString balanceText; // whole pounds followed by " ج.م"; "-" when unreadable
    bool negative = false; // below zero once rounded to whole pounds
    // The trial-balance values this row could not read (amount keys, then "type"); its
    // balance is then not shown.
    QStringList unreadable;
};

Row rowOf(const TrialBalance::Row &account);
QList<Row> read(const QList<TrialBalance::Row> &trialBalance);

// The failure of the first unreadable value, in row order; none when every value was read.
std::optional<FormatException> firstUnreadable(const QList<Row> &rows);

// "مدين" for the debit kinds (asset, expense); "دائن" for every other kind and for none, as
// the printed report writes it.
QString printedNature(const Row &row);

} // namespace AccountingStatistics
