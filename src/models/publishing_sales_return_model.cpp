#include "models/publishing_sales_return_model.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/sales_line_fields.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingReturnItem PublishingReturnItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingReturnItem PublishingReturnItem::fromRecord(const Record &record)
{
    PublishingReturnItem line = SalesLineFields::read<PublishingReturnItem>(record, true);
    line.originalItemId = optionalText(record, {"originalItemId", "originalitemid"});
    return line;
}

QJsonObject PublishingReturnItem::toMap(const QString &returnId) const
{
    QJsonObject map = SalesLineFields::write(*this, "returnId", returnId);
    map.insert(QStringLiteral("originalItemId"), orNull(originalItemId));
    return map;
}

PublishingSalesReturn PublishingSalesReturn::fromMap(const QJsonObject &map, QList<PublishingReturnItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingSalesReturn PublishingSalesReturn::fromRecord(const Record &record, QList<PublishingReturnItem> items)
{
    return PublishingSalesReturn{
        .id = text(record, "id"),
        .returnNumber = integer(record, {"returnNumber", "returnnumber"}),
        .originalInvoiceId = optionalText(record, {"originalInvoiceId", "originalinvoiceid"}),
        .originalInvoiceNumber = optionalInteger(record, {"originalInvoiceNumber", "originalinvoicenumber"}),
        .date = sharedText(record, "date"),
        .clientId = optionalSharedText(record, {"clientId", "clientid"}),
        .clientName = optionalSharedText(record, {"clientName", "clientname"}),
        .total = real(record, "total"),
        .cashDiscount = real(record, {"cashDiscount", "cashdiscount"}),
        .percentageDiscount = real(record, {"percentageDiscount", "percentagediscount"}),
        .netTotal = real(record, {"netTotal", "nettotal"}),
        .currencyName = optionalSharedText(record, {"currencyName", "currencyname"}),
        .multiplyBy = optionalReal(record, {"multiplyBy", "multiplyby"}),
        .divideBy = optionalReal(record, {"divideBy", "divideby"}),
        .currencyNetTotal = optionalReal(record, {"currencyNetTotal", "currencynettotal"}),
        .items = std::move(items),
        .isCash = flag(record, {"isCash", "iscash"}),
        .paymentSource = sharedText(record, {"paymentSource", "paymentsource"}, QStringLiteral("bank")),
    };
}

QJsonObject PublishingSalesReturn::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"returnNumber", returnNumber},
        {"originalInvoiceId", orNull(originalInvoiceId)},
        {"originalInvoiceNumber", orNull(originalInvoiceNumber)},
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
        {"isCash", JsonWrite::flag(isCash)},
        {"paymentSource", paymentSource},
    };
}
