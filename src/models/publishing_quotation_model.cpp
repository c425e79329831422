/*
 * Reads and writes quotations and their lines. A quotation is built from the shared header and
 * amounts, then gets the caller's lines and its conversion mark; unlike an invoice it has no
 * payment part. Lines use the same sales-line functions as the sales invoice but are tied to their
 * parent by quotationId.
 */
#include "models/publishing_quotation_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using DocumentKeys::Spelling;
namespace K = DocumentKeys;

PublishingQuotationItem PublishingQuotationItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingQuotationItem PublishingQuotationItem::fromRecord(const Record &record)
{
    PublishingQuotationItem line;
    DocumentFields::readSalesLine(record, line, DocumentFields::quotation.spelling, false);
    return line;
}

JsonWrite::Object PublishingQuotationItem::toJson(const QString &quotationId) const
{
    return DocumentFields::writeSalesLine(*this, K::quotationId, quotationId);
}

PublishingQuotation PublishingQuotation::fromMap(const QJsonObject &map, QList<PublishingQuotationItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingQuotation PublishingQuotation::fromRecord(const Record &record, QList<PublishingQuotationItem> items)
{
    const DocumentFields::Kind &kind = DocumentFields::quotation;
    // Taken from the kind, as in the line reader, so the quotation and its lines follow one
    // spelling.
    const Spelling s = kind.spelling;
    PublishingQuotation quotation;
    DocumentFields::readHeader(record, quotation, kind);
    DocumentFields::readAmounts(record, quotation, s, kind.amounts);
    quotation.items = std::move(items);
    // Kept as an integer, not a bool, and toJson writes the number held: a 1 read goes out as 1.
    quotation.isConverted = integer(record, K::keys(K::isConverted, s));
    return quotation;
}

JsonWrite::Object PublishingQuotation::toJson() const
{
    JsonWrite::Object map = DocumentFields::writeHeader(*this, DocumentFields::quotation);
    // Adds to the map writeHeader made, so it cannot come earlier.
    DocumentFields::writeAmounts(map, *this);
    map.insert(K::name(K::isConverted), isConverted);
    return map;
}

QJsonObject PublishingQuotationItem::toMap(const QString &quotationId) const
{
    return toJson(quotationId).toMap();
}

QJsonObject PublishingQuotation::toMap() const
{
    return toJson().toMap();
}
