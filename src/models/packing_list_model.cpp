#include "models/packing_list_model.h"

#include "models/json_read.h"
#include "models/json_write.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace JsonRead;
using JsonWrite::orNull;

const QString PackingList::yearColumn = QStringLiteral("السنة");
const QString PackingList::categoryColumn = QStringLiteral("التصنيف");
const QString PackingList::priceColumn = QStringLiteral("السعر");
const QString PackingList::isbnColumn = QStringLiteral("الترقيم الدولي");

PackingListItem PackingListItem::fromMap(const QJsonObject &map)
{
    return fromRecord(Record(map));
}

PackingListItem PackingListItem::fromRecord(const Record &record)
{
    PackingListItem item;
    item.id = text(record, "id");
    item.bookId = text(record, {"bookId", "bookid"});
    item.bookName = text(record, {"bookName", "bookname"});
    item.authorName = optionalText(record, {"authorName", "authorname"});
    item.quantity = integer(record, "quantity");
    item.parcelNumber = text(record, {"parcelNumber", "parcelnumber"});
    return item;
}

QJsonObject PackingListItem::toMap(const QString &packingListId) const
{
    return QJsonObject{
        {"id", id},
        {"packingListId", packingListId},
        {"bookId", bookId},
        {"bookName", bookName},
        {"authorName", orNull(authorName)},
        {"quantity", quantity},
        {"parcelNumber", parcelNumber},
    };
}

PackingList PackingList::fromMap(const QJsonObject &map, QList<PackingListItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PackingList PackingList::fromRecord(const Record &record, QList<PackingListItem> items)
{
    PackingList list;
    list.id = text(record, "id");
    list.packingNumber = integer(record, {"packingNumber", "packingnumber"});
    list.date = text(record, "date");
    list.invoiceType = text(record, {"invoiceType", "invoicetype"});
    list.invoiceId = text(record, {"invoiceId", "invoiceid"});
    list.invoiceNumber = integer(record, {"invoiceNumber", "invoicenumber"});
    list.clientName = optionalText(record, {"clientName", "clientname"});
    list.items = std::move(items);
    list.config = text(record, "config", QStringLiteral("{}"));
    return list;
}

QJsonObject PackingList::toMap() const
{
    return QJsonObject{
        {"id", id},
        {"packingNumber", packingNumber},
        {"date", date},
        {"invoiceType", invoiceType},
        {"invoiceId", invoiceId},
        {"invoiceNumber", invoiceNumber},
        {"clientName", orNull(clientName)},
        {"config", config},
    };
}

QStringList PackingList::configKeys()
{
    return {yearColumn, categoryColumn, priceColumn, isbnColumn};
}

QHash<QString, bool> PackingList::decodeConfig(const QString &configText)
{
    const QJsonObject object = QJsonDocument::fromJson(configText.toUtf8()).object();
    QHash<QString, bool> chosen;
    for (const QString &key : configKeys()) {
        const QJsonValue value = object.value(key);
        chosen.insert(key, value.isBool() && value.toBool());
    }
    return chosen;
}

bool PackingList::isColumnChosen(const QString &key) const
{
    return decodeConfig(config).value(key, false);
}

QString PackingList::encodeConfig(const QHash<QString, bool> &chosen)
{
    // Written by hand: QJsonDocument would sort the keys, and the server keeps the text as
    // given.
    QStringList members;
    for (const QString &key : configKeys()) {
        const QString name = QString::fromUtf8(
            QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        members << name + QLatin1Char(':') + (chosen.value(key, false) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}
