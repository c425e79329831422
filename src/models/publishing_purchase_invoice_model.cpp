#include "models/publishing_purchase_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingPurchaseItem PublishingPurchaseItem::fromMap(const QJsonObject &map)
{
    PublishingPurchaseItem item;
    item.id = requiredText(map, "id");
    item.bookId = optionalSharedText(map, "bookId");
    item.categoryId = optionalSharedText(map, "categoryId");
    item.categoryName = optionalSharedText(map, "categoryName");
    item.bookName = sharedText(map, "bookName");
    item.authorName = sharedText(map, "authorName");
    item.quantity = integer(map, "quantity");
    item.price = real(map, "price");
    item.total = real(map, "total");
    item.publicationYear = optionalSharedText(map, "publicationYear");
    item.depositNumber = optionalText(map, "depositNumber");
    item.isbn = optionalText(map, "isbn");
    item.publisherId = optionalSharedText(map, "publisherId");
    item.publisherName = optionalSharedText(map, "publisherName");
    item.coverPath = optionalText(map, "coverPath");
    item.sellingPrice = optionalReal(map, "sellingPrice");
    item.currencyPrice = optionalReal(map, "currencyPrice");
    item.currencyTotal = optionalReal(map, "currencyTotal");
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
    PublishingPurchaseInvoice invoice;
    invoice.id = requiredText(map, "id");
    invoice.invoiceNumber = integer(map, "invoiceNumber");
    invoice.date = sharedText(map, "date");
    invoice.supplierId = optionalSharedText(map, "supplierId");
    invoice.supplierName = optionalSharedText(map, "supplierName");
    invoice.total = real(map, "total");
    invoice.cashDiscount = real(map, {"cashDiscount", "cashdiscount"});
    invoice.percentageDiscount = real(map, "percentageDiscount");
    invoice.netTotal = real(map, "netTotal");
    invoice.currencyName = optionalSharedText(map, "currencyName");
    invoice.multiplyBy = optionalReal(map, {"multiplyBy", "multiplyby"});
    invoice.divideBy = optionalReal(map, {"divideBy", "divideby"});
    invoice.currencyNetTotal = optionalReal(map, "currencyNetTotal");
    invoice.items = std::move(items);
    invoice.isCash = flag(map, "isCash");
    invoice.paymentSource = sharedText(map, "paymentSource", QStringLiteral("bank"));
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
