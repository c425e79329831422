#pragma once
// The quotation and its lines: the shape of the sales invoice without payment and buyer.
// Quotations reach the reader as the server sent them, so it accepts the lower-case
// spellings itself.
#include "models/document_fields.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

// Built as PublishingSaleItem; the price is kept as typed, not rounded.
struct PublishingQuotationItem : SalesLine
{
    // No key is required; the cost is read from "cost" only.
    static PublishingQuotationItem fromMap(const QJsonObject &map);
    static PublishingQuotationItem fromRecord(const JsonRead::Record &record);
    // The line carries its quotation's id under "quotationId".
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson(const QString &quotationId) const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap(const QString &quotationId) const;

    bool operator==(const PublishingQuotationItem &) const = default;
};

// The party is the client.
struct PublishingQuotation : DocumentHeader, DocumentAmounts
{
    QList<PublishingQuotationItem> items;
    int isConverted = 0; // 0 until the quotation has been made into a sales invoice

    // The lines are read first by the caller. No key is required; without currency keys
    // multiplyBy and divideBy read 1 and currencyNetTotal none.
    static PublishingQuotation fromMap(const QJsonObject &map, QList<PublishingQuotationItem> items);
    static PublishingQuotation fromRecord(const JsonRead::Record &record, QList<PublishingQuotationItem> items);
    // The header without its lines.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingQuotation &) const = default;
};
