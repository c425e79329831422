#include "models/publishing_invoice_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;
using DocumentKeys::Spelling;
namespace K = DocumentKeys;

PublishingSaleItem PublishingSaleItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PublishingSaleItem PublishingSaleItem::fromRecord(const Record &record)
{
    PublishingSaleItem line;
    DocumentFields::readSalesLine(record, line, true);
    return line;
}

JsonWrite::Object PublishingSaleItem::toJson(const QString &invoiceId) const
{
    return DocumentFields::writeSalesLine(*this, K::invoiceId, invoiceId);
}

PublishingSalesInvoice PublishingSalesInvoice::fromMap(const QJsonObject &map, QList<PublishingSaleItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingSalesInvoice PublishingSalesInvoice::fromRecord(const Record &record, QList<PublishingSaleItem> items)
{
    constexpr Spelling s = Spelling::AsSent;
    PublishingSalesInvoice invoice;
    invoice.id = text(record, K::id.name);
    invoice.invoiceNumber = integer(record, K::keys(K::invoiceNumber, s));
    invoice.date = sharedText(record, K::date.name);
    invoice.clientId = optionalSharedText(record, K::keys(K::clientId, s));
    invoice.clientName = optionalSharedText(record, K::keys(K::clientName, s));
    DocumentFields::readAmounts(record, invoice, s, {.factorsOne = true, .currencyNetZero = true});
    invoice.items = std::move(items);
    DocumentFields::readPayment(record, invoice, s);
    invoice.buyerName = optionalText(record, K::keys(K::buyerName, s));
    invoice.buyerPhone = optionalText(record, K::keys(K::buyerPhone, s));
    return invoice;
}

JsonWrite::Object PublishingSalesInvoice::toJson() const
{
    JsonWrite::Object map{
        {K::name(K::id), id},
        {K::name(K::invoiceNumber), invoiceNumber},
        {K::name(K::date), date},
        {K::name(K::clientId), clientId},
        {K::name(K::clientName), clientName},
    };
    DocumentFields::writeAmounts(map, *this);
    DocumentFields::writePayment(map, *this);
    map.insert(K::name(K::buyerName), buyerName);
    map.insert(K::name(K::buyerPhone), buyerPhone);
    return map;
}

QJsonObject PublishingSaleItem::toMap(const QString &invoiceId) const
{
    return toJson(invoiceId).toMap();
}

QJsonObject PublishingSalesInvoice::toMap() const
{
    return toJson().toMap();
}
