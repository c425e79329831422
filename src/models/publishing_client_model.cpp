/*
 * Converts a client or supplier record between server JSON and a struct. fromMap passes through
 * fromRecord, and toMap through toJson, so each key is named once for reading and once for
 * writing.
 */
#include "models/publishing_client_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;

PublishingClient PublishingClient::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingClient PublishingClient::fromRecord(const Record &record)
{
    PublishingClient client;
    client.id = requiredText(record, "id");
    client.companyName = text(record, "companyName");
    client.managerName = text(record, "managerName");
    client.address = optionalText(record, "address");
    client.landline = optionalText(record, "landline");
    client.mobile1 = text(record, "mobile1");
    // The number 1 gives true; 0 or a JSON true gives false.
    client.isWhatsApp1 = flag(record, "isWhatsApp1");
    client.mobile2 = optionalText(record, "mobile2");
    client.isWhatsApp2 = flag(record, "isWhatsApp2");
    client.isSupplier = flag(record, "isSupplier");
    return client;
}

JsonWrite::Object PublishingClient::toJson() const
{
    // The flags go through JsonWrite::flag because fromRecord accepts only the number 1: a JSON
    // boolean written here would read back as false.
    return JsonWrite::Object{
        {"id", id},
        {"companyName", companyName},
        {"managerName", managerName},
        {"address", address},
        {"landline", landline},
        {"mobile1", mobile1},
        {"isWhatsApp1", JsonWrite::flag(isWhatsApp1)},
        {"mobile2", mobile2},
        {"isWhatsApp2", JsonWrite::flag(isWhatsApp2)},
        {"isSupplier", JsonWrite::flag(isSupplier)},
    };
}

QJsonObject PublishingClient::toMap() const
{
    return toJson().toMap();
}
