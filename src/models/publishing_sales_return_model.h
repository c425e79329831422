#pragma once
// The sales return against one sales invoice, and its lines. Like the sales invoice, the
// REST client normalises the keys first and the readers take the spellings the renaming leaves.
#include "models/document_fields.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingReturnItem : SalesLine
{
    // The id of the invoice line the books come back from (none on older returns).
    std::optional<QString> originalItemId;

    // No key is required; the cost is read from "cost", else "cost_".
    static PublishingReturnItem fromMap(const QJsonObject &map);
    static PublishingReturnItem fromRecord(const JsonRead::Record &record);
    // The line carries its return's id under "returnId".
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson(const QString &returnId) const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap(const QString &returnId) const;

    bool operator==(const PublishingReturnItem &) const = default;
};

// The party is the client; paid in cash: refunded rather than credited to its account.
struct PublishingSalesReturn : ReturnRecord
{
    QList<PublishingReturnItem> items;

    // The lines are read first by the caller. No key is required; the currency fields are
    // none when absent; paymentSource defaults to "bank".
    static PublishingSalesReturn fromMap(const QJsonObject &map, QList<PublishingReturnItem> items);
    static PublishingSalesReturn fromRecord(const JsonRead::Record &record, QList<PublishingReturnItem> items);
    // The header without its lines.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingSalesReturn &) const = default;
};
