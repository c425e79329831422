#pragma once
// Small rules of the accounting screens: an account's nature, which journal entries are
// manual, the activity rows built from the trial balance and the statistics figures of
// each of them.
#include "models/accounting_models.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace AccountingRules {

// Assets and expenses have a debit nature (balance = debit - credit); liabilities, equity
// and revenue a credit nature (credit - debit).
bool hasDebitNature(AccountType type);
// False when a credit-nature account is put on the debit side or a debit-nature account on
// the credit side.
bool fitsSide(AccountType type, bool debitSide);
// "مدين" or "دائن".
QString natureLabel(AccountType type);

// Entries written by hand: no reference type, an empty one, or "manual".
bool isManualEntry(const JournalEntry &entry);
// The manual entry screen edits exactly one debit line and one credit line; an entry with
// more lines would lose them, so only two-line manual entries are editable.
bool isEditableEntry(const JournalEntry &entry);

// The position of a type label in AccountType: "الخصوم" 1, "حقوق الملكية" 2, "الإيرادات" 3,
// "المصروفات" 4; every other text (assets and "التكاليف" included) and absence 0. A value
// that is present but not a text throws FormatException.
int typeToIndex(const QJsonValue &type);

// A trial-balance row as the statistics read it: "id", "code", "name", "type" (index),
// "totalDebit", "totalCredit", "initialBalance" 0, "transactionCount" 1.
QJsonObject activityRow(const QJsonObject &trialBalanceRow);

// One row of the statistics table.
struct StatisticsRow
{
    QString name;               // "بدون اسم" when absent
    QString code;
    std::optional<AccountType> type; // none when "type" is not a whole number 0 to 4
    QString nature;             // "مدين", "دائن", or "" without a type
    QString movements;          // "transactionCount" as text
    double balance = 0;         // initialBalance + totalDebit - totalCredit
    QString balanceText;        // whole pounds followed by " ج.م"
    bool negative = false;      // below zero once rounded to whole pounds
};
StatisticsRow statisticsRow(const QJsonObject &activityRow);

} // namespace AccountingRules
