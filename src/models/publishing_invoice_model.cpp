/*
 * Reads and writes sales invoices and their lines, mostly by handing parts of the record to
 * DocumentFields. The invoice is filled piece by piece from one Record: header, amounts, payment
 * and buyer, with the lines supplied by the caller. Writing follows the same pieces but leaves the
 * lines out.
 */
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
    DocumentFields::readSalesLine(record, line, DocumentFields::salesInvoice.spelling, true);
    return line;
}

JsonWrite::Object PublishingSaleItem::toJson(const QString &invoiceId) const
{
    // A line does not hold its invoice's id, so the caller passes it in to be written under the
    // invoiceId key.
    return DocumentFields::writeSalesLine(*this, K::invoiceId, invoiceId);
}

PublishingSalesInvoice PublishingSalesInvoice::fromMap(const QJsonObject &map, QList<PublishingSaleItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PublishingSalesInvoice PublishingSalesInvoice::fromRecord(const Record &record, QList<PublishingSaleItem> items)
{
    const DocumentFields::Kind &kind = DocumentFields::salesInvoice;
    // One spelling serves the readers below, so all parts look for keys in the same form.
    const Spelling s = kind.spelling;
    PublishingSalesInvoice invoice;
    DocumentFields::readHeader(record, invoice, kind);
    DocumentFields::readAmounts(record, invoice, s, kind.amounts);
    invoice.items = std::move(items);
    DocumentFields::readPayment(record, invoice, s);
    DocumentFields::readBuyer(record, invoice, s);
    return invoice;
}

JsonWrite::Object PublishingSalesInvoice::toJson() const
{
    // writeHeader has to come first: it makes the map the later calls add to.
    JsonWrite::Object map = DocumentFields::writeHeader(*this, DocumentFields::salesInvoice);
    DocumentFields::writeAmounts(map, *this);
    DocumentFields::writePayment(map, *this);
    DocumentFields::writeBuyer(map, *this);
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
