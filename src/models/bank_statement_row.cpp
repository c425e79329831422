#include "models/bank_statement_row.h"

#include "models/json_read.h"

using namespace JsonRead;

namespace {
QString identifierText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present()) return {};
    if (found.value.isString()) return found.value.toString();
    if (isWholeNumber(found.value)) return QString::number(found.value.toInteger());
    if (found.value.isDouble()) return QString::number(found.value.toDouble(), 'g', 17);
    throw wrongKind(found.key, found.value, "a text or a number");
}
} // namespace

BankStatementRow BankStatementRow::fromMap(const QJsonObject &map)
{
    BankStatementRow row;
    row.date = text(map, "date");
    row.referenceType = text(map, "referenceType");
    row.referenceId = identifierText(map, {"referenceid", "referenceId"});
    row.entryLabel = text(map, "entryLabel");
    row.memo = text(map, "memo");
    row.statement = text(map, "statement");
    row.accountIdentity = text(map, "accountIdentity");
    row.offsetAccountName = text(map, "offsetAccountName");
    row.clientName = text(map, "clientName");
    row.clientId = optionalText(map, "clientId");
    if (row.clientId && row.clientId->isEmpty()) row.clientId.reset();
    row.debit = real(map, "debit");
    row.credit = real(map, "credit");
    row.currencyName = optionalText(map, "currencyName");
    row.currencyAmount = optionalReal(map, "currencyAmount");
    return row;
}
