#include "models/publishing_purchase_return_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingPurchaseReturnItem PublishingPurchaseReturnItem::fromMap(const QJsonObject &map)
{
    PublishingPurchaseReturnItem item;
    item.id = requiredText(map, "id");
    item.bookId = sharedText(map, "bookId");
    item.bookName = sharedText(map, "bookName");
    item.quantity = integer(map, "quantity");
    item.price = real(map, "price");
    item.total = real(map, "total");
    item.currencyPrice = optionalReal(map, "currencyPrice");
    item.currencyTotal = optionalReal(map, "currencyTotal");
    return item;
}

QJsonObject PublishingPurchaseReturnItem::toMap(const QString &returnId) const
{
    return QJsonObject{
        {"id", id},
        {"returnId", returnId},
        {"bookId", bookId},
        {"bookName", bookName},
        {"quantity", quantity},
        {"price", price},
        {"total", total},
        {"currencyPrice", orNull(currencyPrice)},
        {"currencyTotal", orNull(currencyTotal)},
    };
}

PublishingPurchaseReturn PublishingPurchaseReturn::fromMap(const QJsonObject &map, QList<PublishingPurchaseReturnItem> items)
{
    // The lower-case discount and factor spellings are kept here for the same reason as in
    // the purchase invoice: the key normalisation does not rename them.
    return PublishingPurchaseReturn{
        .id = requiredText(map, "id"),
        .returnNumber = integer(map, "returnNumber"),
        .originalInvoiceId = optionalText(map, "originalInvoiceId"),
        .originalInvoiceNumber = optionalInteger(map, "originalInvoiceNumber"),
        .date = sharedText(map, "date"),
        .supplierId = optionalSharedText(map, "supplierId"),
        .supplierName = optionalSharedText(map, "supplierName"),
        .total = real(map, "total"),
        .cashDiscount = real(map, {"cashDiscount", "cashdiscount"}),
        .percentageDiscount = real(map, "percentageDiscount"),
        .netTotal = real(map, "netTotal"),
        .currencyName = optionalSharedText(map, "currencyName"),
        .multiplyBy = optionalReal(map, {"multiplyBy", "multiplyby"}),
        .divideBy = optionalReal(map, {"divideBy", "divideby"}),
        .currencyNetTotal = optionalReal(map, "currencyNetTotal"),
        .items = std::move(items),
        .isCash = flag(map, "isCash"),
        .paymentSource = sharedText(map, "paymentSource", QStringLiteral("bank")),
    };
}

QJsonObject PublishingPurchaseReturn::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"returnNumber", returnNumber},
        {"originalInvoiceId", orNull(originalInvoiceId)},
        {"originalInvoiceNumber", orNull(originalInvoiceNumber)},
        {"date", date},
        {"supplierId", orNull(supplierId)},
        {"supplierName", orNull(supplierName)},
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
