#include "models/publishing_sales_return_model.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/sales_line_fields.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingReturnItem PublishingReturnItem::fromMap(const QJsonObject &map)
{
    return SalesLineFields::read<PublishingReturnItem>(map, true);
}

QJsonObject PublishingReturnItem::toMap(const QString &returnId) const
{
    return SalesLineFields::write(*this, "returnId", returnId);
}

PublishingSalesReturn PublishingSalesReturn::fromMap(const QJsonObject &map, QList<PublishingReturnItem> items)
{
    return PublishingSalesReturn{
        .id = text(map, "id"),
        .returnNumber = integer(map, {"returnNumber", "returnnumber"}),
        .originalInvoiceId = optionalText(map, {"originalInvoiceId", "originalinvoiceid"}),
        .originalInvoiceNumber = optionalInteger(map, {"originalInvoiceNumber", "originalinvoicenumber"}),
        .date = sharedText(map, "date"),
        .clientId = optionalSharedText(map, {"clientId", "clientid"}),
        .clientName = optionalSharedText(map, {"clientName", "clientname"}),
        .total = real(map, "total"),
        .cashDiscount = real(map, {"cashDiscount", "cashdiscount"}),
        .percentageDiscount = real(map, {"percentageDiscount", "percentagediscount"}),
        .netTotal = real(map, {"netTotal", "nettotal"}),
        .currencyName = optionalSharedText(map, {"currencyName", "currencyname"}),
        .multiplyBy = optionalReal(map, {"multiplyBy", "multiplyby"}),
        .divideBy = optionalReal(map, {"divideBy", "divideby"}),
        .currencyNetTotal = optionalReal(map, {"currencyNetTotal", "currencynettotal"}),
        .items = std::move(items),
        .isCash = flag(map, {"isCash", "iscash"}),
        .paymentSource = sharedText(map, {"paymentSource", "paymentsource"}, QStringLiteral("bank")),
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
