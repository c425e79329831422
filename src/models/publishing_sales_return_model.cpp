#include "models/publishing_sales_return_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using DocumentKeys::Spelling;
namespace K = DocumentKeys;

PublishingReturnItem PublishingReturnItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingReturnItem PublishingReturnItem::fromRecord(const Record &record)
{
    PublishingReturnItem line;
    DocumentFields::readSalesLine(record, line, true);
    line.originalItemId = optionalText(record, K::keys(K::originalItemId, Spelling::AsSent));
    return line;
}

JsonWrite::Object PublishingReturnItem::toJson(const QString &returnId) const
{
    JsonWrite::Object map = DocumentFields::writeSalesLine(*this, K::returnId, returnId);
    map.insert(K::name(K::originalItemId), originalItemId);
    return map;
}

PublishingSalesReturn PublishingSalesReturn::fromMap(const QJsonObject &map, QList<PublishingReturnItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingSalesReturn PublishingSalesReturn::fromRecord(const Record &record, QList<PublishingReturnItem> items)
{
    constexpr Spelling s = Spelling::AsSent;
    PublishingSalesReturn r;
    r.id = text(record, K::id.name);
    r.returnNumber = integer(record, K::keys(K::returnNumber, s));
    r.originalInvoiceId = optionalText(record, K::keys(K::originalInvoiceId, s));
    r.originalInvoiceNumber = optionalInteger(record, K::keys(K::originalInvoiceNumber, s));
    r.date = sharedText(record, K::date.name);
    r.clientId = optionalSharedText(record, K::keys(K::clientId, s));
    r.clientName = optionalSharedText(record, K::keys(K::clientName, s));
    DocumentFields::readAmounts(record, r, s);
    r.items = std::move(items);
    DocumentFields::readPayment(record, r, s);
    return r;
}

JsonWrite::Object PublishingSalesReturn::toJson() const
{
    JsonWrite::Object map{
        {K::name(K::id), id},
        {K::name(K::returnNumber), returnNumber},
        {K::name(K::originalInvoiceId), originalInvoiceId},
        {K::name(K::originalInvoiceNumber), originalInvoiceNumber},
        {K::name(K::date), date},
        {K::name(K::clientId), clientId},
        {K::name(K::clientName), clientName},
    };
    DocumentFields::writeAmounts(map, *this);
    DocumentFields::writePayment(map, *this);
    return map;
}

QJsonObject PublishingReturnItem::toMap(const QString &returnId) const
{
    return toJson(returnId).toMap();
}

QJsonObject PublishingSalesReturn::toMap() const
{
    return toJson().toMap();
}
