#include "models/publishing_purchase_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingPurchaseItem PublishingPurchaseItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingPurchaseItem PublishingPurchaseItem::fromRecord(const Record &record)
{
    PublishingPurchaseItem item;
    item.id = requiredText(record, "id");
    item.bookId = optionalSharedText(record, "bookId");
    item.categoryId = optionalSharedText(record, "categoryId");
    item.categoryName = optionalSharedText(record, "categoryName");
    item.bookName = sharedText(record, "bookName");
    item.authorName = sharedText(record, "authorName");
    item.quantity = integer(record, "quantity");
    item.price = real(record, "price");
    item.total = real(record, "total");
    item.publicationYear = optionalSharedText(record, "publicationYear");
    item.depositNumber = optionalText(record, "depositNumber");
    item.isbn = optionalText(record, "isbn");
    item.publisherId = optionalSharedText(record, "publisherId");
    item.publisherName = optionalSharedText(record, "publisherName");
    item.coverPath = optionalText(record, "coverPath");
    item.sellingPrice = optionalReal(record, "sellingPrice");
    item.currencyPrice = optionalReal(record, "currencyPrice");
    item.currencyTotal = optionalReal(record, "currencyTotal");
    return item;
}

QJsonObject PublishingPurchaseItem::toMap(const QString &invoiceId) const
{
    return QJsonObject{
        {"id", id},
        {"invoiceId", invoiceId},
        {"bookId", orNull(bookId)},
        {"categoryId", orNull(categoryId)},
        {"categoryName", orNull(categoryName)},
        {"bookName", bookName},
        {"authorName", authorName},
        {"quantity", quantity},
        {"price", price},
        {"total", total},
        {"publicationYear", orNull(publicationYear)},
        {"depositNumber", orNull(depositNumber)},
        {"isbn", orNull(isbn)},
        {"publisherId", orNull(publisherId)},
        {"publisherName", orNull(publisherName)},
        {"coverPath", orNull(coverPath)},
        {"sellingPrice", orNull(sellingPrice)},
        {"currencyPrice", orNull(currencyPrice)},
        {"currencyTotal", orNull(currencyTotal)},
    };
}

PublishingPurchaseInvoice PublishingPurchaseInvoice::fromMap(const QJsonObject &map, QList<PublishingPurchaseItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingPurchaseInvoice PublishingPurchaseInvoice::fromRecord(const Record &record, QList<PublishingPurchaseItem> items)
{
    PublishingPurchaseInvoice invoice;
    invoice.id = requiredText(record, "id");
    invoice.invoiceNumber = integer(record, "invoiceNumber");
    invoice.date = sharedText(record, "date");
    invoice.supplierId = optionalSharedText(record, "supplierId");
    invoice.supplierName = optionalSharedText(record, "supplierName");
    invoice.total = real(record, "total");
    invoice.cashDiscount = real(record, {"cashDiscount", "cashdiscount"});
    invoice.percentageDiscount = real(record, "percentageDiscount");
    invoice.netTotal = real(record, "netTotal");
    invoice.currencyName = optionalSharedText(record, "currencyName");
    invoice.multiplyBy = optionalReal(record, {"multiplyBy", "multiplyby"});
    invoice.divideBy = optionalReal(record, {"divideBy", "divideby"});
    invoice.currencyNetTotal = optionalReal(record, "currencyNetTotal");
    invoice.items = std::move(items);
    invoice.isCash = flag(record, "isCash");
    invoice.paymentSource = sharedText(record, "paymentSource", QStringLiteral("bank"));
    return invoice;
}

QJsonObject PublishingPurchaseInvoice::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"invoiceNumber", invoiceNumber},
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
