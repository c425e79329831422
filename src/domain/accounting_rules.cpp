/*
 * Classifies accounts by nature and journal entries by origin; hasDebitNature is the one place
 * that splits the account types.
 */
#include "domain/accounting_rules.h"

namespace AccountingRules {

bool hasDebitNature(AccountType type)
{
    return type == AccountType::asset || type == AccountType::expense;
}

bool fitsSide(AccountType type, bool debitSide)
{
    // Two equal answers mean a match: revenue (false) on the credit side (false) fits.
    return hasDebitNature(type) == debitSide;
}

QString natureLabel(AccountType type)
{
    return hasDebitNature(type) ? QStringLiteral("مدين") : QStringLiteral("دائن");
}

bool isManualEntry(const JournalEntry &entry)
{
    return !entry.referenceType || entry.referenceType->isEmpty() || *entry.referenceType == QLatin1String("manual");
}

bool isEditableEntry(const JournalEntry &entry)
{
    return isManualEntry(entry) && entry.items.size() == 2;
}

} // namespace AccountingRules
