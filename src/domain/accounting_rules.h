#pragma once
// Small rules of the accounting screens: an account's nature and which journal entries are
// manual (the statistics' rows are domain/accounting_statistics.h).
#include "models/accounting_models.h"

#include <QString>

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

} // namespace AccountingRules
