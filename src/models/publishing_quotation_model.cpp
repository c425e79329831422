#include "models/publishing_quotation_model.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/sales_line_fields.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingQuotationItem PublishingQuotationItem::fromMap(const QJsonObject &map)
{
    return SalesLineFields::read<PublishingQuotationItem>(map, false);
}

QJsonObject PublishingQuotationItem::toMap(const QString &quotationId) const
{
    return SalesLineFields::write(*this, "quotationId", quotationId);
}

PublishingQuotation PublishingQuotation::fromMap(const QJsonObject &map, QList<PublishingQuotationItem> items)
{
    PublishingQuotation quotation;
    quotation.id = text(map, "id");
    quotation.quotationNumber = integer(map, {"quotationNumber", "quotationnumber"});
    quotation.date = text(map, "date");
    quotation.clientId = optionalText(map, {"clientId", "clientid"});
    quotation.clientName = optionalText(map, {"clientName", "clientname"});
    quotation.total = real(map, "total");
    quotation.cashDiscount = real(map, {"cashDiscount", "cashdiscount"});
    quotation.percentageDiscount = real(map, {"percentageDiscount", "percentagediscount"});
    quotation.netTotal = real(map, {"netTotal", "nettotal"});
    quotation.currencyName = optionalText(map, {"currencyName", "currencyname"});
    quotation.multiplyBy = real(map, {"multiplyBy", "multiplyby"}, 1);
    quotation.divideBy = real(map, {"divideBy", "divideby"}, 1);
    quotation.currencyNetTotal = optionalReal(map, {"currencyNetTotal", "currencynettotal"});
    quotation.items = std::move(items);
    quotation.isConverted = integer(map, {"isConverted", "isconverted"});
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
