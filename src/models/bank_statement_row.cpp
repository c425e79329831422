/*
 * Reads one bank statement posting into a row. fromMap wraps its map in a Record and hands over to
 * fromRecord, so both entrances follow the same rules. Identifiers may come as text or number and
 * are normalized to text by the two identifierText overloads.
 */
#include "models/bank_statement_row.h"

#include "models/json_read.h"

using namespace JsonRead;

namespace {
QString identifierText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present()) return {};
    if (found.value.isString()) return found.value.toString();
    // Whole numbers are printed as integers to keep plain digits. Other numbers get 17 significant
    // digits, enough to keep two different doubles apart, so 0.1 becomes "0.10000000000000001".
    if (isWholeNumber(found.value)) return QString::number(found.value.toInteger());
    if (found.value.isDouble()) return QString::number(found.value.toDouble(), 'g', 17);
    throw wrongKind(found.key, found.value, "a text or a number");
}

QString identifierText(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    // A text is taken straight from the record; numbers, absent keys and wrong kinds are left to
    // the map overload, which holds the rules for them.
    if (hit.present() && hit.type == QJsonValue::String) return record.textAt(hit.index);
    return identifierText(record.object(), keys);
}
} // namespace

BankStatementRow BankStatementRow::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

// The bank's statement repeats its days, kinds, parties and accounts thousands of times: they
// are shared texts.
BankStatementRow BankStatementRow::fromRecord(const Record &record)
{
    BankStatementRow row;
    row.date = sharedText(record, "date");
    row.referenceType = sharedText(record, "referenceType");
    row.referenceId = identifierText(record, {"referenceid", "referenceId"});
    row.entryLabel = text(record, "entryLabel");
    row.memo = text(record, "memo");
    row.statement = text(record, "statement");
    row.accountIdentity = sharedText(record, "accountIdentity");
    row.offsetAccountName = sharedText(record, "offsetAccountName");
    row.clientName = sharedText(record, "clientName");
    row.clientId = optionalSharedText(record, "clientId");
    // An empty id is turned into none, so testing the optional is enough to know whether the
    // posting names a party.
    if (row.clientId && row.clientId->isEmpty()) row.clientId.reset();
    row.debit = real(record, "debit");
    row.credit = real(record, "credit");
    row.currencyName = optionalSharedText(record, "currencyName");
    row.currencyAmount = optionalReal(record, "currencyAmount");
    return row;
}
