/*
 * Reads packing lists and their lines from JSON, writes them back, and translates the column
 * choice to and from text. Each fromMap wraps the map in a Record and leaves the reading to
 * fromRecord; each toMap goes through toJson. A list receives its lines already read, and toJson
 * leaves them out, so a line is written separately with the list's id. The column choice stays in
 * the list as plain text and is decoded anew at each question.
 */
#include "models/packing_list_model.h"

#include "models/document_keys.h"
#include "models/json_read.h"
#include "models/json_write.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace JsonRead;
using DocumentKeys::Spelling;
namespace K = DocumentKeys;

// These texts are the keys inside stored configs as well as labels. Change one and decodeConfig no
// longer finds it in older texts, so that column reads as not chosen.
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
    constexpr Spelling s = Spelling::AsSent;
    PackingListItem item;
    item.id = text(record, K::id.name);
    // Books, authors and parcel numbers repeat from list to list: one text each.
    item.bookId = sharedText(record, K::keys(K::bookId, s));
    item.bookName = sharedText(record, K::keys(K::bookName, s));
    item.authorName = optionalSharedText(record, K::keys(K::authorName, s));
    item.quantity = integer(record, K::quantity.name);
    item.parcelNumber = sharedText(record, K::keys(K::parcelNumber, s));
    return item;
}

JsonWrite::Object PackingListItem::toJson(const QString &packingListId) const
{
    return JsonWrite::Object{
        {K::name(K::id), id},
        {K::name(K::packingListId), packingListId},
        {K::name(K::bookId), bookId},
        {K::name(K::bookName), bookName},
        {K::name(K::authorName), authorName},
        {K::name(K::quantity), quantity},
        {K::name(K::parcelNumber), parcelNumber},
    };
}

PackingList PackingList::fromMap(const QJsonObject &map, QList<PackingListItem> items)
{
    return fromRecord(Record(map), std::move(items));
}

PackingList PackingList::fromRecord(const Record &record, QList<PackingListItem> items)
{
    const DocumentFields::Kind &kind = DocumentFields::packingList;
    const Spelling s = kind.spelling;
    PackingList list;
    DocumentFields::readHeader(record, list, kind);
    list.invoiceType = sharedText(record, K::keys(K::invoiceType, s));
    list.invoiceId = text(record, K::keys(K::invoiceId, s));
    list.invoiceNumber = integer(record, K::keys(K::invoiceNumber, s));
    // The lines came in by value, so moving them here hands over the caller's list without another
    // copy.
    list.items = std::move(items);
    // Most lists choose one of a few sets of columns.
    list.config = sharedText(record, K::config.name, QStringLiteral("{}"));
    return list;
}

JsonWrite::Object PackingList::toJson() const
{
    JsonWrite::Object map = DocumentFields::writeHeader(*this, DocumentFields::packingList, {},
                                                        {{K::name(K::invoiceType), invoiceType},
                                                         {K::name(K::invoiceId), invoiceId},
                                                         {K::name(K::invoiceNumber), invoiceNumber}});
    map.insert(K::name(K::config), config);
    return map;
}

QStringList PackingList::configKeys()
{
    return {yearColumn, categoryColumn, priceColumn, isbnColumn};
}

QHash<QString, bool> PackingList::decodeConfig(const QString &configText)
{
    // Text that does not parse gives a null document, and an array such as [] gives no object;
    // both yield an empty object here, so the loop marks all columns false.
    const QJsonObject object = QJsonDocument::fromJson(configText.toUtf8()).object();
    QHash<QString, bool> chosen;
    for (const QString &key : configKeys()) {
        const QJsonValue value = object.value(key);
        // Only JSON true counts: the number 1 or the text "true" gives false.
        chosen.insert(key, value.isBool() && value.toBool());
    }
    return chosen;
}

bool PackingList::isColumnChosen(const QString &key) const
{
    // decodeConfig returns just the keys of configKeys(), so an unknown key falls to the default
    // false.
    return decodeConfig(config).value(key, false);
}

QString PackingList::encodeConfig(const QHash<QString, bool> &chosen)
{
    // Written by hand: QJsonDocument would sort the keys, and the server keeps the text as
    // given.
    QStringList members;
    // Walking configKeys() rather than the hash fixes the order and drops foreign keys.
    for (const QString &key : configKeys()) {
        // QJsonDocument takes only an array or object at the top, so the key is wrapped in an
        // array to get it quoted and escaped: a becomes ["a"], and cutting the first and last
        // character leaves "a".
        const QString name =
            QString::fromUtf8(QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
        members << name + QLatin1Char(':')
                       + (chosen.value(key, false) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QJsonObject PackingListItem::toMap(const QString &packingListId) const
{
    return toJson(packingListId).toMap();
}

QJsonObject PackingList::toMap() const
{
    return toJson().toMap();
}
