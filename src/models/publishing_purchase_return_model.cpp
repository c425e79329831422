#include "models/publishing_purchase_return_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using DocumentKeys::Spelling;
namespace K = DocumentKeys;

PublishingPurchaseReturnItem PublishingPurchaseReturnItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingPurchaseReturnItem PublishingPurchaseReturnItem::fromRecord(const Record &record)
{
    PublishingPurchaseReturnItem line;
    DocumentFields::readLine(record, line, Spelling::Renamed, true);
    line.originalItemId = optionalText(record, K::keys(K::originalItemId, Spelling::Renamed));
    return line;
}

JsonWrite::Object PublishingPurchaseReturnItem::toJson(const QString &returnId) const
{
    JsonWrite::Object map = DocumentFields::writeLine(*this, K::returnId, returnId);
    map.insert(K::name(K::originalItemId), originalItemId);
    return map;
}

PublishingPurchaseReturn PublishingPurchaseReturn::fromMap(const QJsonObject &map,
                                                           QList<PublishingPurchaseReturnItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingPurchaseReturn PublishingPurchaseReturn::fromRecord(const Record &record,
                                                              QList<PublishingPurchaseReturnItem> items)
{
    constexpr Spelling s = Spelling::Renamed;
    PublishingPurchaseReturn r;
    r.id = requiredText(record, K::id.name);
    r.returnNumber = integer(record, K::keys(K::returnNumber, s));
    r.originalInvoiceId = optionalText(record, K::keys(K::originalInvoiceId, s));
    r.originalInvoiceNumber = optionalInteger(record, K::keys(K::originalInvoiceNumber, s));
    r.date = sharedText(record, K::date.name);
    r.supplierId = optionalSharedText(record, K::keys(K::supplierId, s));
    r.supplierName = optionalSharedText(record, K::keys(K::supplierName, s));
    DocumentFields::readAmounts(record, r, s);
    r.items = std::move(items);
    DocumentFields::readPayment(record, r, s);
    return r;
}

JsonWrite::Object PublishingPurchaseReturn::toJson() const
{
    JsonWrite::Object map{
        {K::name(K::id), id},
        {K::name(K::returnNumber), returnNumber},
        {K::name(K::originalInvoiceId), originalInvoiceId},
        {K::name(K::originalInvoiceNumber), originalInvoiceNumber},
        {K::name(K::date), date},
        {K::name(K::supplierId), supplierId},
        {K::name(K::supplierName), supplierName},
    };
    DocumentFields::writeAmounts(map, *this);
    DocumentFields::writePayment(map, *this);
    return map;
}

QJsonObject PublishingPurchaseReturnItem::toMap(const QString &returnId) const
{
    return toJson(returnId).toMap();
}

QJsonObject PublishingPurchaseReturn::toMap() const
{
    return toJson().toMap();
}
