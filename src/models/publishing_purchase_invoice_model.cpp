/*
 * Reads and writes purchase invoices and their lines. The line is read and written field by field
 * here, because it also carries the details of a book that may not be in the catalogue, while the
 * invoice itself is put together from the shared DocumentFields parts. fromMap and toMap are thin
 * wrappers over fromRecord and toJson. Lines are read before the invoice and moved into it, and
 * they are written separately with the invoice's id.
 */
#include "models/publishing_purchase_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using DocumentKeys::Spelling;
namespace K = DocumentKeys;

PublishingPurchaseItem PublishingPurchaseItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingPurchaseItem PublishingPurchaseItem::fromRecord(const Record &record)
{
    // The line names its spelling itself, whereas the invoice takes it from its kind; both must
    // match the keys the REST client hands over.
    constexpr Spelling s = Spelling::Renamed;
    PublishingPurchaseItem item;
    item.id = requiredText(record, K::id.name);
    // None has a meaning of its own here, a book new to the catalogue, so it must not be turned
    // into an empty text.
    item.bookId = optionalSharedText(record, K::keys(K::bookId, s));
    item.categoryId = optionalSharedText(record, K::keys(K::categoryId, s));
    item.categoryName = optionalSharedText(record, K::keys(K::categoryName, s));
    item.bookName = sharedText(record, K::keys(K::bookName, s));
    item.authorName = sharedText(record, K::keys(K::authorName, s));
    // One-word keys such as this are looked up by their bare name; compound ones go through
    // K::keys with the spelling.
    item.quantity = integer(record, K::quantity.name);
    item.price = real(record, K::price.name);
    item.total = real(record, K::total.name);
    item.publicationYear = optionalSharedText(record, K::keys(K::publicationYear, s));
    item.depositNumber = optionalText(record, K::keys(K::depositNumber, s));
    item.isbn = optionalText(record, K::isbn.name);
    item.publisherId = optionalSharedText(record, K::keys(K::publisherId, s));
    item.publisherName = optionalSharedText(record, K::keys(K::publisherName, s));
    item.coverPath = optionalText(record, K::keys(K::coverPath, s));
    // Optional reals keep a missing amount apart from a real 0, which price and total above do
    // not.
    item.sellingPrice = optionalReal(record, K::keys(K::sellingPrice, s));
    item.currencyPrice = optionalReal(record, K::keys(K::currencyPrice, s));
    item.currencyTotal = optionalReal(record, K::keys(K::currencyTotal, s));
    return item;
}

JsonWrite::Object PublishingPurchaseItem::toJson(const QString &invoiceId) const
{
    // A field added to the struct needs an entry here and a read in fromRecord; otherwise it is
    // lost on the way out or in.
    return JsonWrite::Object{
        {K::name(K::id), id},
        {K::name(K::invoiceId), invoiceId},
        {K::name(K::bookId), bookId},
        {K::name(K::categoryId), categoryId},
        {K::name(K::categoryName), categoryName},
        {K::name(K::bookName), bookName},
        {K::name(K::authorName), authorName},
        {K::name(K::quantity), quantity},
        {K::name(K::price), price},
        {K::name(K::total), total},
        {K::name(K::publicationYear), publicationYear},
        {K::name(K::depositNumber), depositNumber},
        {K::name(K::isbn), isbn},
        {K::name(K::publisherId), publisherId},
        {K::name(K::publisherName), publisherName},
        {K::name(K::coverPath), coverPath},
        {K::name(K::sellingPrice), sellingPrice},
        {K::name(K::currencyPrice), currencyPrice},
        {K::name(K::currencyTotal), currencyTotal},
    };
}

PublishingPurchaseInvoice PublishingPurchaseInvoice::fromMap(const QJsonObject &map,
                                                             QList<PublishingPurchaseItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingPurchaseInvoice PublishingPurchaseInvoice::fromRecord(const Record &record,
                                                                QList<PublishingPurchaseItem> items)
{
    const DocumentFields::Kind &kind = DocumentFields::purchaseInvoice;
    const Spelling s = kind.spelling;
    PublishingPurchaseInvoice invoice;
    DocumentFields::readHeader(record, invoice, kind);
    DocumentFields::readAmounts(record, invoice, s, kind.amounts);
    // Only the list is moved; the record is still read for the payment afterwards.
    invoice.items = std::move(items);
    DocumentFields::readPayment(record, invoice, s);
    return invoice;
}

JsonWrite::Object PublishingPurchaseInvoice::toJson() const
{
    // The header call creates the map, so amounts and payment can only follow it. There is no
    // buyer part as on a sales invoice, the party being the supplier.
    JsonWrite::Object map = DocumentFields::writeHeader(*this, DocumentFields::purchaseInvoice);
    DocumentFields::writeAmounts(map, *this);
    DocumentFields::writePayment(map, *this);
    return map;
}

QJsonObject PublishingPurchaseItem::toMap(const QString &invoiceId) const
{
    return toJson(invoiceId).toMap();
}

QJsonObject PublishingPurchaseInvoice::toMap() const
{
    return toJson().toMap();
}
