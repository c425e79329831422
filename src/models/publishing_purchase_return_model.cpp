#include "models/publishing_purchase_return_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingPurchaseReturnItem PublishingPurchaseReturnItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingPurchaseReturnItem PublishingPurchaseReturnItem::fromRecord(const Record &record)
{
    PublishingPurchaseReturnItem item;
    item.id = requiredText(record, "id");
    item.bookId = sharedText(record, "bookId");
    item.bookName = sharedText(record, "bookName");
    item.quantity = integer(record, "quantity");
    item.price = real(record, "price");
    item.total = real(record, "total");
    item.currencyPrice = optionalReal(record, "currencyPrice");
    item.currencyTotal = optionalReal(record, "currencyTotal");
    item.originalItemId = optionalText(record, {"originalItemId", "originalitemid"});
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
        {"originalItemId", orNull(originalItemId)},
    };
}

PublishingPurchaseReturn PublishingPurchaseReturn::fromMap(const QJsonObject &map, QList<PublishingPurchaseReturnItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingPurchaseReturn PublishingPurchaseReturn::fromRecord(const Record &record, QList<PublishingPurchaseReturnItem> items)
{
    // The lower-case discount and factor spellings are kept here for the same reason as in
    // the purchase invoice: the key normalisation does not rename them.
    return PublishingPurchaseReturn{
        .id = requiredText(record, "id"),
        .returnNumber = integer(record, "returnNumber"),
        .originalInvoiceId = optionalText(record, "originalInvoiceId"),
        .originalInvoiceNumber = optionalInteger(record, "originalInvoiceNumber"),
        .date = sharedText(record, "date"),
        .supplierId = optionalSharedText(record, "supplierId"),
        .supplierName = optionalSharedText(record, "supplierName"),
        .total = real(record, "total"),
        .cashDiscount = real(record, {"cashDiscount", "cashdiscount"}),
        .percentageDiscount = real(record, "percentageDiscount"),
        .netTotal = real(record, "netTotal"),
        .currencyName = optionalSharedText(record, "currencyName"),
        .multiplyBy = optionalReal(record, {"multiplyBy", "multiplyby"}),
        .divideBy = optionalReal(record, {"divideBy", "divideby"}),
        .currencyNetTotal = optionalReal(record, "currencyNetTotal"),
        .items = std::move(items),
        .isCash = flag(record, "isCash"),
        .paymentSource = sharedText(record, "paymentSource", QStringLiteral("bank")),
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
