/*
 * Converts a sales return and its lines from and to JSON, leaving the fields shared with other
 * documents to DocumentFields. Reading goes from map to Record to struct; writing builds the
 * ordered object first and derives the QJsonObject from it, so a key added in toJson also reaches
 * toMap. Header and lines are written separately, tied by the return's id.
 */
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
    const Spelling s = DocumentFields::salesReturn.spelling;
    // The final true lets the cost fall back to its second spelling.
    DocumentFields::readSalesLine(record, line, s, true);
    line.originalItemId = optionalText(record, K::keys(K::originalItemId, s));
    return line;
}

JsonWrite::Object PublishingReturnItem::toJson(const QString &returnId) const
{
    JsonWrite::Object map = DocumentFields::writeSalesLine(*this, K::returnId, returnId);
    // Inserted after the shared sales line keys, since key order is kept.
    map.insert(K::name(K::originalItemId), originalItemId);
    return map;
}

PublishingSalesReturn PublishingSalesReturn::fromMap(const QJsonObject &map, QList<PublishingReturnItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingSalesReturn PublishingSalesReturn::fromRecord(const Record &record, QList<PublishingReturnItem> items)
{
    PublishingSalesReturn r;
    DocumentFields::readReturn(record, r, DocumentFields::salesReturn);
    r.items = std::move(items);
    return r;
}

JsonWrite::Object PublishingSalesReturn::toJson() const
{
    return DocumentFields::writeReturn(*this, DocumentFields::salesReturn);
}

QJsonObject PublishingReturnItem::toMap(const QString &returnId) const
{
    return toJson(returnId).toMap();
}

QJsonObject PublishingSalesReturn::toMap() const
{
    return toJson().toMap();
}
