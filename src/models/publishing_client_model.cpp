#include "models/publishing_client_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingClient PublishingClient::fromMap(const QJsonObject &map)
{
    PublishingClient client;
    client.id = requiredText(map, "id");
    client.companyName = text(map, "companyName");
    client.managerName = text(map, "managerName");
    client.address = optionalText(map, "address");
    client.landline = optionalText(map, "landline");
    client.mobile1 = text(map, "mobile1");
    client.isWhatsApp1 = flag(map, "isWhatsApp1");
    client.mobile2 = optionalText(map, "mobile2");
    client.isWhatsApp2 = flag(map, "isWhatsApp2");
    client.isSupplier = flag(map, "isSupplier");
    return client;
}

QJsonObject PublishingClient::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"companyName", companyName},
        {"managerName", managerName},
        {"address", orNull(address)},
        {"landline", orNull(landline)},
        {"mobile1", mobile1},
        {"isWhatsApp1", JsonWrite::flag(isWhatsApp1)},
        {"mobile2", orNull(mobile2)},
        {"isWhatsApp2", JsonWrite::flag(isWhatsApp2)},
        {"isSupplier", JsonWrite::flag(isSupplier)},
    };
}
