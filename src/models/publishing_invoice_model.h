#pragma once
// The sales invoice and its lines. The REST client hands the server's answers over after
// ServerKeys::normalizeKeys, so the readers take each key in the spelling the renaming leaves
// (and the lower-case one only where the renaming leaves that alone).
#include "models/document_fields.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

// Built as {id, bookId, bookName, quantity, price, total, currencyPrice, currencyTotal, cost}.
struct PublishingSaleItem : SalesLine
{
    // No key is required; the cost is read from "cost", else "cost_".
    static PublishingSaleItem fromMap(const QJsonObject &map);
    static PublishingSaleItem fromRecord(const JsonRead::Record &record);
    // The line carries its invoice's id under "invoiceId".
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson(const QString &invoiceId) const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap(const QString &invoiceId) const;

    bool operator==(const PublishingSaleItem &) const = default;
};

// The party is the client.
struct PublishingSalesInvoice : DocumentHeader, DocumentAmounts, DocumentPayment, DocumentBuyer
{
    QList<PublishingSaleItem> items;

    // The lines are read first by the caller. No key is required; without currency keys
    // multiplyBy and divideBy read 1 and currencyNetTotal 0; paymentSource defaults to "bank".
    static PublishingSalesInvoice fromMap(const QJsonObject &map, QList<PublishingSaleItem> items);
    static PublishingSalesInvoice fromRecord(const JsonRead::Record &record, QList<PublishingSaleItem> items);
    // The header without its lines.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingSalesInvoice &) const = default;
};
