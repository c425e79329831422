#include "models/transaction_models.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingTransaction PublishingTransaction::fromMap(const QJsonObject &map)
{
    PublishingTransaction movement;
    movement.id = requiredText(map, "id");
    movement.clientId = sharedText(map, "clientId");
    movement.type = sharedText(map, "type");
    movement.amount = real(map, "amount");
    real(map, "balanceAfter");
    movement.date = sharedText(map, "date");
    movement.description = text(map, "description");
    movement.currencyName = optionalSharedText(map, "currencyName");
    const QJsonValue cash = map.value(QStringLiteral("isCash"));
    movement.isCash = (cash.isBool() && cash.toBool()) || isOne(cash)
                      || (cash.isString() && cash.toString() == u"1");
    return movement;
}

HouseTransaction HouseTransaction::fromMap(const QJsonObject &map)
{
    HouseTransaction movement;
    movement.id = requiredText(map, "id");
    movement.type = sharedText(map, "type");
    movement.amount = real(map, "amount");
    movement.date = sharedText(map, "date");
    movement.description = text(map, "description");
    movement.balanceAfter = real(map, "balanceAfter");
    movement.currencyName = optionalSharedText(map, "currencyName");
    movement.accountId = optionalSharedText(map, "accountId");
    movement.clientId = optionalSharedText(map, "clientId");
    movement.clientName = optionalSharedText(map, "clientname");
    return movement;
}

QJsonObject HouseTransaction::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"type", type},
        {"amount", amount},
        {"date", date},
        {"description", description},
        {"balanceAfter", balanceAfter},
        {"currencyName", orNull(currencyName)},
        {"accountId", orNull(accountId)},
        {"clientId", orNull(clientId)},
        {"clientname", orNull(clientName)},
    };
}
