#include "models/publishing_purchase_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using DocumentKeys::Spelling;
using JsonWrite::orNull;
namespace K = DocumentKeys;

PublishingPurchaseItem PublishingPurchaseItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingPurchaseItem PublishingPurchaseItem::fromRecord(const Record &record)
{
    constexpr Spelling s = Spelling::Renamed;
    PublishingPurchaseItem item;
    item.id = requiredText(record, K::id.name);
    item.bookId = optionalSharedText(record, K::keys(K::bookId, s));
    item.categoryId = optionalSharedText(record, K::keys(K::categoryId, s));
    item.categoryName = optionalSharedText(record, K::keys(K::categoryName, s));
    item.bookName = sharedText(record, K::keys(K::bookName, s));
    item.authorName = sharedText(record, K::keys(K::authorName, s));
    item.quantity = integer(record, K::quantity.name);
    item.price = real(record, K::price.name);
    item.total = real(record, K::total.name);
    item.publicationYear = optionalSharedText(record, K::keys(K::publicationYear, s));
    item.depositNumber = optionalText(record, K::keys(K::depositNumber, s));
    item.isbn = optionalText(record, K::isbn.name);
    item.publisherId = optionalSharedText(record, K::keys(K::publisherId, s));
    item.publisherName = optionalSharedText(record, K::keys(K::publisherName, s));
    item.coverPath = optionalText(record, K::keys(K::coverPath, s));
    item.sellingPrice = optionalReal(record, K::keys(K::sellingPrice, s));
    item.currencyPrice = optionalReal(record, K::keys(K::currencyPrice, s));
    item.currencyTotal = optionalReal(record, K::keys(K::currencyTotal, s));
    return item;
}

QJsonObject PublishingPurchaseItem::toMap(const QString &invoiceId) const
{
    return QJsonObject{
        {K::name(K::id), id},
        {K::name(K::invoiceId), invoiceId},
        {K::name(K::bookId), orNull(bookId)},
        {K::name(K::categoryId), orNull(categoryId)},
        {K::name(K::categoryName), orNull(categoryName)},
        {K::name(K::bookName), bookName},
        {K::name(K::authorName), authorName},
        {K::name(K::quantity), quantity},
        {K::name(K::price), price},
        {K::name(K::total), total},
        {K::name(K::publicationYear), orNull(publicationYear)},
        {K::name(K::depositNumber), orNull(depositNumber)},
        {K::name(K::isbn), orNull(isbn)},
        {K::name(K::publisherId), orNull(publisherId)},
        {K::name(K::publisherName), orNull(publisherName)},
        {K::name(K::coverPath), orNull(coverPath)},
        {K::name(K::sellingPrice), orNull(sellingPrice)},
        {K::name(K::currencyPrice), orNull(currencyPrice)},
        {K::name(K::currencyTotal), orNull(currencyTotal)},
    };
}

PublishingPurchaseInvoice PublishingPurchaseInvoice::fromMap(const QJsonObject &map, QList<PublishingPurchaseItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingPurchaseInvoice PublishingPurchaseInvoice::fromRecord(const Record &record, QList<PublishingPurchaseItem> items)
{
    constexpr Spelling s = Spelling::Renamed;
    PublishingPurchaseInvoice invoice;
    invoice.id = requiredText(record, K::id.name);
    invoice.invoiceNumber = integer(record, K::keys(K::invoiceNumber, s));
    invoice.date = sharedText(record, K::date.name);
    invoice.supplierId = optionalSharedText(record, K::keys(K::supplierId, s));
    invoice.supplierName = optionalSharedText(record, K::keys(K::supplierName, s));
    DocumentFields::readAmounts(record, invoice, s);
    invoice.items = std::move(items);
    DocumentFields::readPayment(record, invoice, s);
    return invoice;
}

QJsonObject PublishingPurchaseInvoice::toMap() const
{
    QJsonObject map{
        {K::name(K::id), id},
        {K::name(K::invoiceNumber), invoiceNumber},
        {K::name(K::date), date},
        {K::name(K::supplierId), orNull(supplierId)},
        {K::name(K::supplierName), orNull(supplierName)},
    };
    DocumentFields::writeAmounts(map, *this);
    DocumentFields::writePayment(map, *this);
    return map;
}
