#pragma once
// The packing list made from one sales invoice or one purchase return, with a parcel number
// per line and its own choice of optional printed columns. Packing lists reach the reader as
// the server sent them, so it accepts the lower-case spellings itself.
#include "models/document_fields.h"
#include "models/json_write.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace JsonRead {
class Record;
}

struct PackingListItem
{
    QString id;
    QString bookId;
    QString bookName;
    std::optional<QString> authorName;
    int quantity = 0;
    QString parcelNumber; // the parcel the copies go into

    // No key is required.
    static PackingListItem fromMap(const QJsonObject &map);
    static PackingListItem fromRecord(const JsonRead::Record &record);
    // The line carries its list's id under "packingListId".
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson(const QString &packingListId) const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap(const QString &packingListId) const;

    bool operator==(const PackingListItem &) const = default;
};

// The header's party is the client, by name only; its number the packing number.
struct PackingList : DocumentHeader
{
    QString invoiceType; // "sales" or "purchase_return"
    QString invoiceId; // the source document
    int invoiceNumber = 0;
    QList<PackingListItem> items;
    QString config = QStringLiteral("{}"); // JSON text of the chosen optional columns

    // The lines are read first by the caller. No key is required; "config" defaults to "{}".
    static PackingList fromMap(const QJsonObject &map, QList<PackingListItem> items);
    static PackingList fromRecord(const JsonRead::Record &record, QList<PackingListItem> items);
    // The header without its lines; "config" goes out as the text held, not as an object.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    // The optional printed columns, in the order the editor shows them: publication year,
    // category, price and ISBN. Each key is also the label of its check box.
    static const QString yearColumn;
    static const QString categoryColumn;
    static const QString priceColumn;
    static const QString isbnColumn;
    static QStringList configKeys();

    // A column counts as chosen only when the config text decodes to an object whose key
    // holds JSON true; a text that is no JSON object chooses nothing.
    bool isColumnChosen(const QString &key) const;
    // Every key of configKeys() with its state.
    static QHash<QString, bool> decodeConfig(const QString &configText);
    // The text of an object holding the four keys in order, each a JSON boolean (a key
    // missing from chosen is false).
    static QString encodeConfig(const QHash<QString, bool> &chosen);

    bool operator==(const PackingList &) const = default;
};
