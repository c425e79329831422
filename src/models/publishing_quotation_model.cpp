#include "models/publishing_quotation_model.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/sales_line_fields.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingQuotationItem PublishingQuotationItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingQuotationItem PublishingQuotationItem::fromRecord(const Record &record)
{
    return SalesLineFields::read<PublishingQuotationItem>(record, false);
}

QJsonObject PublishingQuotationItem::toMap(const QString &quotationId) const
{
    return SalesLineFields::write(*this, "quotationId", quotationId);
}

PublishingQuotation PublishingQuotation::fromMap(const QJsonObject &map, QList<PublishingQuotationItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingQuotation PublishingQuotation::fromRecord(const Record &record, QList<PublishingQuotationItem> items)
{
    PublishingQuotation quotation;
    quotation.id = text(record, "id");
    quotation.quotationNumber = integer(record, {"quotationNumber", "quotationnumber"});
    quotation.date = text(record, "date");
    quotation.clientId = optionalText(record, {"clientId", "clientid"});
    quotation.clientName = optionalText(record, {"clientName", "clientname"});
    quotation.total = real(record, "total");
    quotation.cashDiscount = real(record, {"cashDiscount", "cashdiscount"});
    quotation.percentageDiscount = real(record, {"percentageDiscount", "percentagediscount"});
    quotation.netTotal = real(record, {"netTotal", "nettotal"});
    quotation.currencyName = optionalText(record, {"currencyName", "currencyname"});
    quotation.multiplyBy = real(record, {"multiplyBy", "multiplyby"}, 1);
    quotation.divideBy = real(record, {"divideBy", "divideby"}, 1);
    quotation.currencyNetTotal = optionalReal(record, {"currencyNetTotal", "currencynettotal"});
    quotation.items = std::move(items);
    quotation.isConverted = integer(record, {"isConverted", "isconverted"});
    return quotation;
}

QJsonObject PublishingQuotation::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"quotationNumber", quotationNumber},
        {"date", date},
        {"clientId", orNull(clientId)},
        {"clientName", orNull(clientName)},
        {"total", total},
        {"cashDiscount", cashDiscount},
        {"percentageDiscount", percentageDiscount},
        {"netTotal", netTotal},
        {"currencyName", orNull(currencyName)},
        {"multiplyBy", orNull(multiplyBy)},
        {"divideBy", orNull(divideBy)},
        {"currencyNetTotal", orNull(currencyNetTotal)},
        {"isConverted", isConverted},
    };
}
