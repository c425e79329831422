#include "models/transaction_models.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingTransaction PublishingTransaction::fromMap(const QJsonObject &map)
{
    PublishingTransaction movement;
    movement.id = requiredText(map, "id");
    movement.clientId = text(map, "clientId");
    movement.type = text(map, "type");
    movement.amount = real(map, "amount");
    real(map, "balanceAfter");
    movement.date = text(map, "date");
    movement.description = text(map, "description");
    movement.currencyName = optionalText(map, "currencyName");
    const QJsonValue cash = map.value(QStringLiteral("isCash"));
    movement.isCash = (cash.isBool() && cash.toBool()) || isOne(cash)
                      || (cash.isString() && cash.toString() == u"1");
    return movement;
}

HouseTransaction HouseTransaction::fromMap(const QJsonObject &map)
{
    HouseTransaction movement;
    movement.id = requiredText(map, "id");
    movement.type = text(map, "type");
    movement.amount = real(map, "amount");
    movement.date = text(map, "date");
    movement.description = text(map, "description");
    movement.balanceAfter = real(map, "balanceAfter");
    movement.currencyName = optionalText(map, "currencyName");
    movement.accountId = optionalText(map, "accountId");
    movement.clientId = optionalText(map, "clientId");
    movement.clientName = optionalText(map, "clientname");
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
