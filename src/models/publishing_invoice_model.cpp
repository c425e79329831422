#include "models/publishing_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"
#include "models/sales_line_fields.h"

using namespace JsonRead;
using JsonWrite::orNull;

PublishingSaleItem PublishingSaleItem::fromMap(const QJsonObject &map)
{
    return SalesLineFields::read<PublishingSaleItem>(map, true);
}

QJsonObject PublishingSaleItem::toMap(const QString &invoiceId) const
{
    return SalesLineFields::write(*this, "invoiceId", invoiceId);
}

PublishingSalesInvoice PublishingSalesInvoice::fromMap(const QJsonObject &map, QList<PublishingSaleItem> items)
{
    PublishingSalesInvoice invoice;
    invoice.id = text(map, "id");
    invoice.invoiceNumber = integer(map, {"invoiceNumber", "invoicenumber"});
    invoice.date = sharedText(map, "date");
    invoice.clientId = optionalSharedText(map, {"clientId", "clientid"});
    invoice.clientName = optionalSharedText(map, {"clientName", "clientname"});
    invoice.total = real(map, "total");
    invoice.cashDiscount = real(map, {"cashDiscount", "cashdiscount"});
    invoice.percentageDiscount = real(map, {"percentageDiscount", "percentagediscount"});
    invoice.netTotal = real(map, {"netTotal", "nettotal"});
    invoice.currencyName = optionalSharedText(map, {"currencyName", "currencyname"});
    invoice.multiplyBy = real(map, {"multiplyBy", "multiplyby"}, 1);
    invoice.divideBy = real(map, {"divideBy", "divideby"}, 1);
    invoice.currencyNetTotal = real(map, {"currencyNetTotal", "currencynettotal"}, 0);
    invoice.items = std::move(items);
    invoice.isCash = flag(map, {"isCash", "iscash"});
    invoice.paymentSource = sharedText(map, {"paymentSource", "paymentsource"}, QStringLiteral("bank"));
    invoice.buyerName = optionalText(map, {"buyerName", "buyername"});
    invoice.buyerPhone = optionalText(map, {"buyerPhone", "buyerphone"});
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
