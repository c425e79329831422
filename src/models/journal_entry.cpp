/*
 * Reads journal entries and their lines from the server's answer and builds the maps that a manual
 * write sends. Both fromMap() functions wrap the object in a Record, so each type has one set of
 * reading rules, in fromRecord(). Reading and writing use different keys, so what toJson() makes
 * is not input for fromMap().
 */
#include "models/journal_entry.h"

#include "models/app_exception.h"
#include "models/json_read.h"

#include <QJsonArray>

using namespace JsonRead;

JournalItem JournalItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

// A year's journal holds a few accounts and days many thousand times: they are shared texts.
JournalItem JournalItem::fromRecord(const Record &record)
{
    // The fields are read in a fixed order on purpose: a Record numbers its lookups, and its
    // layout keeps the resolved key positions under those numbers for the next line with the same
    // keys.
    JournalItem item;
    item.id = requiredText(record, "id");
    // A line without an entry id throws even though the id is dropped afterwards.
    checkRequiredText(record, {"entryId", "entryid"});
    item.accountId = requiredSharedText(record, {"accountId", "accountid"});
    item.debit = real(record, "debit");
    item.credit = real(record, "credit");
    item.memo = optionalText(record, "memo");
    return item;
}

// The lines are taken by value and moved along, so a caller that passes a temporary list pays for
// no copy.
JournalEntry JournalEntry::fromMap(const QJsonObject &map, QList<JournalItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

JournalEntry JournalEntry::fromRecord(const Record &record, QList<JournalItem> items)
{
    JournalEntry entry;
    entry.id = requiredText(record, "id");
    entry.date = requiredSharedText(record, "date");
    entry.description = requiredText(record, "description");
    entry.referenceId = optionalText(record, {"referenceId", "referenceid"});
    entry.referenceType = optionalSharedText(record, {"referenceType", "referencetype"});
    // These two fields are checked so that a value of the wrong kind fails the read; absent or
    // null passes.
    checkTextIfPresent(record, "statement");
    checkTextIfPresent(record, {"accountIdentity", "accountidentity"});
    entry.items = std::move(items);
    return entry;
}

JsonWrite::Object JournalItem::toJson() const
{
    // The memo is read from "memo" but written as "description", and a line without a memo sends
    // an empty text there, not null.
    return JsonWrite::Object{{QStringLiteral("id"), id},
                             {QStringLiteral("accountId"), accountId},
                             {QStringLiteral("debit"), debit},
                             {QStringLiteral("credit"), credit},
                             {QStringLiteral("description"), memo.value_or(QString())},
                             {QStringLiteral("statement"), QString()},
                             {QStringLiteral("identity"), QString()}};
}

JsonWrite::Object JournalEntry::toJson() const
{
    // The stored referenceId leaves under the key "reference". A referenceType the entry already
    // has is kept, while "type" is "manual" in either case.
    return JsonWrite::Object{{QStringLiteral("id"), id},
                             {QStringLiteral("date"), date},
                             {QStringLiteral("description"), description},
                             {QStringLiteral("reference"), referenceId.value_or(QString())},
                             {QStringLiteral("referenceType"), referenceType.value_or(QStringLiteral("manual"))},
                             {QStringLiteral("isPosted"), 1},
                             {QStringLiteral("type"), QStringLiteral("manual")},
                             {QStringLiteral("entryNumber"), 0}};
}

// Keeps the order of items. The line maps carry no entry id, so the caller has to send them
// together with their entry.
QList<JsonWrite::Object> JournalEntry::linesToJson() const
{
    QList<JsonWrite::Object> lines;
    lines.reserve(items.size());
    for (const JournalItem &line : items)
        lines.append(line.toJson());
    return lines;
}
