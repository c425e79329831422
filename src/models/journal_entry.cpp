#include "models/journal_entry.h"

#include "models/app_exception.h"
#include "models/json_read.h"

#include <QJsonArray>

using namespace JsonRead;

JournalItem JournalItem::fromMap(const QJsonObject &map)
{
    JournalItem item;
    item.id = requiredText(map, "id");
    requiredText(map, {"entryId", "entryid"});
    item.accountId = requiredText(map, {"accountId", "accountid"});
    item.debit = real(map, "debit");
    item.credit = real(map, "credit");
    item.memo = optionalText(map, "memo");
    return item;
}

JournalEntry JournalEntry::fromMap(const QJsonObject &map, QList<JournalItem> items)
{
    JournalEntry entry;
    entry.id = requiredText(map, "id");
    entry.date = requiredText(map, "date");
    entry.description = requiredText(map, "description");
    entry.referenceId = optionalText(map, {"referenceId", "referenceid"});
    entry.referenceType = optionalText(map, {"referenceType", "referencetype"});
    checkTextIfPresent(map, "statement");
    checkTextIfPresent(map, {"accountIdentity", "accountidentity"});
    entry.items = std::move(items);
    return entry;
}

JournalEntry JournalEntry::fromServerMap(const QJsonObject &map)
{
    QList<JournalItem> lines;
    const QJsonValue items = map.value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray()) throw FormatException(QStringLiteral("Journal entry \"items\" is not a list"));
        for (const QJsonValue &item : items.toArray()) {
            if (!item.isObject()) throw FormatException(QStringLiteral("Journal line is not an object"));
            lines.append(JournalItem::fromMap(item.toObject()));
        }
    }
    return JournalEntry::fromMap(map, lines);
}

JsonWrite::Object JournalItem::toJson() const
{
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
    return JsonWrite::Object{{QStringLiteral("id"), id},
                             {QStringLiteral("date"), date},
                             {QStringLiteral("description"), description},
                             {QStringLiteral("reference"), referenceId.value_or(QString())},
                             {QStringLiteral("referenceType"), referenceType.value_or(QStringLiteral("manual"))},
                             {QStringLiteral("isPosted"), 1},
                             {QStringLiteral("type"), QStringLiteral("manual")},
                             {QStringLiteral("entryNumber"), 0}};
}

QList<JsonWrite::Object> JournalEntry::linesToJson() const
{
    QList<JsonWrite::Object> lines;
    lines.reserve(items.size());
    for (const JournalItem &line : items)
        lines.append(line.toJson());
    return lines;
}
