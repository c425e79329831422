#pragma once
// The purchase return against one purchase invoice, and its lines (which carry no cost).
// The REST client normalises the server's keys before these readers see them.
#include "models/document_fields.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingPurchaseReturnItem : DocumentLine
{
    // The id of the invoice line the books go back from (none on older returns).
    std::optional<QString> originalItemId;

    // "id" is required.
    static PublishingPurchaseReturnItem fromMap(const QJsonObject &map);
    static PublishingPurchaseReturnItem fromRecord(const JsonRead::Record &record);
    // The line carries its return's id under "returnId".
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson(const QString &returnId) const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap(const QString &returnId) const;

    bool operator==(const PublishingPurchaseReturnItem &) const = default;
};

// The party is the supplier; paid in cash: refunded rather than credited to its account.
struct PublishingPurchaseReturn : ReturnRecord
{
    QList<PublishingPurchaseReturnItem> items;

    // As PublishingPurchaseInvoice::fromMap, with the original invoice's id and number.
    static PublishingPurchaseReturn fromMap(const QJsonObject &map, QList<PublishingPurchaseReturnItem> items);
    static PublishingPurchaseReturn fromRecord(const JsonRead::Record &record,
                                               QList<PublishingPurchaseReturnItem> items);
    // The header without its lines.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingPurchaseReturn &) const = default;
};
