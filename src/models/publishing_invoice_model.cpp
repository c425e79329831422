#include "models/publishing_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/sales_line_fields.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingSaleItem PublishingSaleItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingSaleItem PublishingSaleItem::fromRecord(const Record &record)
{
    return SalesLineFields::read<PublishingSaleItem>(record, true);
}

QJsonObject PublishingSaleItem::toMap(const QString &invoiceId) const
{
    return SalesLineFields::write(*this, "invoiceId", invoiceId);
}

PublishingSalesInvoice PublishingSalesInvoice::fromMap(const QJsonObject &map, QList<PublishingSaleItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingSalesInvoice PublishingSalesInvoice::fromRecord(const Record &record, QList<PublishingSaleItem> items)
{
    PublishingSalesInvoice invoice;
    invoice.id = text(record, "id");
    invoice.invoiceNumber = integer(record, {"invoiceNumber", "invoicenumber"});
    invoice.date = sharedText(record, "date");
    invoice.clientId = optionalSharedText(record, {"clientId", "clientid"});
    invoice.clientName = optionalSharedText(record, {"clientName", "clientname"});
    invoice.total = real(record, "total");
    invoice.cashDiscount = real(record, {"cashDiscount", "cashdiscount"});
    invoice.percentageDiscount = real(record, {"percentageDiscount", "percentagediscount"});
    invoice.netTotal = real(record, {"netTotal", "nettotal"});
    invoice.currencyName = optionalSharedText(record, {"currencyName", "currencyname"});
    invoice.multiplyBy = real(record, {"multiplyBy", "multiplyby"}, 1);
    invoice.divideBy = real(record, {"divideBy", "divideby"}, 1);
    invoice.currencyNetTotal = real(record, {"currencyNetTotal", "currencynettotal"}, 0);
    invoice.items = std::move(items);
    invoice.isCash = flag(record, {"isCash", "iscash"});
    invoice.paymentSource = sharedText(record, {"paymentSource", "paymentsource"}, QStringLiteral("bank"));
    invoice.buyerName = optionalText(record, {"buyerName", "buyername"});
    invoice.buyerPhone = optionalText(record, {"buyerPhone", "buyerphone"});
    return invoice;
}

QJsonObject PublishingSalesInvoice::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"invoiceNumber", invoiceNumber},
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
        {"buyerName", orNull(buyerName)},
        {"buyerPhone", orNull(buyerPhone)},
    };
}
