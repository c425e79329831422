/*
 * Reads and writes purchase returns and their lines. Both lean on the shared DocumentFields
 * functions and add only what is particular here: the link from a line to the invoice line it
 * returns, and the list of lines. As the return is written without its lines, each line is written
 * on its own with the return's id.
 */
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
    const Spelling s = DocumentFields::purchaseReturn.spelling;
    DocumentFields::readLine(record, line, s, true);
    // Read after the common fields; a return without this key leaves it none.
    line.originalItemId = optionalText(record, K::keys(K::originalItemId, s));
    return line;
}

JsonWrite::Object PublishingPurchaseReturnItem::toJson(const QString &returnId) const
{
    JsonWrite::Object map = DocumentFields::writeLine(*this, K::returnId, returnId);
    // writeLine knows only the common DocumentLine fields, so the link is added to its map
    // afterwards.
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
    PublishingPurchaseReturn r;
    DocumentFields::readReturn(record, r, DocumentFields::purchaseReturn);
    // readReturn fills the header side only; the lines come from the caller.
    r.items = std::move(items);
    return r;
}

JsonWrite::Object PublishingPurchaseReturn::toJson() const
{
    return DocumentFields::writeReturn(*this, DocumentFields::purchaseReturn);
}

QJsonObject PublishingPurchaseReturnItem::toMap(const QString &returnId) const
{
    return toJson(returnId).toMap();
}

QJsonObject PublishingPurchaseReturn::toMap() const
{
    return toJson().toMap();
}
