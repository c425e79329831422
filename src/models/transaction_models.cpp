/*
 * Reads account and treasury movements from JSON records and writes treasury and bank movements
 * back as ordered objects. Both fromMap methods wrap the map in a Record and leave the work to
 * fromRecord, so the two entry points apply the same rules. Client account movements have no
 * writer, and bank movements have no reader.
 */
#include "models/transaction_models.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;

PublishingTransaction PublishingTransaction::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingTransaction PublishingTransaction::fromRecord(const Record &record)
{
    PublishingTransaction movement;
    movement.id = requiredText(record, "id");
    movement.clientId = sharedText(record, "clientId");
    movement.type = sharedText(record, "type");
    movement.amount = real(record, "amount");
    // Called only for its check: without this line a record with a malformed balance would be
    // accepted.
    real(record, "balanceAfter");
    movement.date = sharedText(record, "date");
    movement.description = text(record, "description");
    movement.currencyName = optionalSharedText(record, "currencyName");
    // Null reads as absent here: neither is cash.
    const QJsonValue cash = find(record, "isCash").value;
    // The type is tested before each conversion, so a null or missing value fails every test and
    // gives false. The text test matches "1" exactly; the text "true" does not pass it.
    movement.isCash = (cash.isBool() && cash.toBool()) || isOne(cash) || (cash.isString() && cash.toString() == u"1");
    return movement;
}

HouseTransaction HouseTransaction::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

HouseTransaction HouseTransaction::fromRecord(const Record &record)
{
    HouseTransaction movement;
    movement.id = requiredText(record, "id");
    movement.type = sharedText(record, "type");
    movement.amount = real(record, "amount");
    movement.date = sharedText(record, "date");
    movement.description = text(record, "description");
    movement.balanceAfter = real(record, "balanceAfter");
    movement.currencyName = optionalSharedText(record, "currencyName");
    movement.accountId = optionalSharedText(record, "accountId");
    movement.clientId = optionalSharedText(record, "clientId");
    // The key is all lower case, unlike "clientId" above; toJson must use the same spelling for a
    // movement to survive a round trip.
    movement.clientName = optionalSharedText(record, "clientname");
    return movement;
}

JsonWrite::Object HouseTransaction::toJson() const
{
    return JsonWrite::Object{
        {"id", id},
        {"type", type},
        {"amount", amount},
        {"date", date},
        {"description", description},
        {"balanceAfter", balanceAfter},
        {"currencyName", currencyName},
        {"accountId", accountId},
        {"clientId", clientId},
        {"clientname", clientName},
    };
}

QJsonObject HouseTransaction::toMap() const
{
    // Derived from toJson, so the two forms cannot drift apart in keys or values.
    return toJson().toMap();
}

JsonWrite::Object BankDirectTransaction::toJson() const
{
    // The null QString keeps the "description" key in the map; the user's wording travels in
    // "statement".
    return JsonWrite::Object{
        {QStringLiteral("id"), id},
        {QStringLiteral("amount"), amount},
        {QStringLiteral("statement"), statement},
        {QStringLiteral("description"), QString()},
        {QStringLiteral("isRevenue"), isRevenue},
        {QStringLiteral("accountIdentity"), accountIdentity},
        {QStringLiteral("date"), date},
        {QStringLiteral("clientId"), clientId},
        {QStringLiteral("accountId"), accountId},
    };
}
