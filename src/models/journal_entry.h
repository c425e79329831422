#pragma once
// The journal as the server reports it, and the entry a manual write sends: the entry's map
// and its lines' maps, each with its keys in the order the server is sent them.
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct JournalItem
{
    QString id;
    QString accountId;
    double debit = 0;
    double credit = 0;
    std::optional<QString> memo;

    // "id", "entryId" (checked, not kept) and "accountId" are required texts.
    static JournalItem fromMap(const QJsonObject &map);
    static JournalItem fromRecord(const JsonRead::Record &record);
    // The line as a write sends it: the memo as its "description", empty "statement" and
    // "identity".
    JsonWrite::Object toJson() const;

    bool operator==(const JournalItem &) const = default;
};

struct JournalEntry
{
    QString id;
    QString date; // as the server wrote it
    QString description;
    std::optional<QString> referenceId; // the document or movement that produced the entry
    std::optional<QString> referenceType;
    QList<JournalItem> items;

    // The lines are read first by the caller. "id", "date" and "description" are required
    // texts; "statement" and "accountIdentity" must be texts when present and are not kept.
    static JournalEntry fromMap(const QJsonObject &map, QList<JournalItem> items);
    static JournalEntry fromRecord(const JsonRead::Record &record, QList<JournalItem> items);
    // The entry as a write sends it (its lines go apart, linesToJson): a posted manual entry,
    // "reference" empty and "referenceType" "manual" when the entry has none.
    JsonWrite::Object toJson() const;
    QList<JsonWrite::Object> linesToJson() const;

    bool operator==(const JournalEntry &) const = default;
};
