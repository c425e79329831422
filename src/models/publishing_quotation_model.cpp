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
    DocumentFields::readSalesLine(record, line, false);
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
    constexpr Spelling s = Spelling::AsSent;
    PublishingQuotation quotation;
    quotation.id = text(record, K::id.name);
    quotation.quotationNumber = integer(record, K::keys(K::quotationNumber, s));
    quotation.date = text(record, K::date.name);
    quotation.clientId = optionalText(record, K::keys(K::clientId, s));
    quotation.clientName = optionalText(record, K::keys(K::clientName, s));
    DocumentFields::readAmounts(record, quotation, s, {.factorsOne = true});
    quotation.items = std::move(items);
    quotation.isConverted = integer(record, K::keys(K::isConverted, s));
    return quotation;
}

JsonWrite::Object PublishingQuotation::toJson() const
{
    JsonWrite::Object map{
        {K::name(K::id), id},
        {K::name(K::quotationNumber), quotationNumber},
        {K::name(K::date), date},
        {K::name(K::clientId), clientId},
        {K::name(K::clientName), clientName},
    };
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
