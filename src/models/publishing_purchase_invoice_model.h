#pragma once
// The purchase invoice from a supplier and its lines. The REST client normalises the
// server's keys before these readers see them; a line may describe a book that is not in
// the catalogue yet.
#include "models/document_fields.h"
#include "models/json_write.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingPurchaseItem
{
    QString id;
    std::optional<QString> bookId; // none: a new book, described by the fields below
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    QString bookName;
    QString authorName;
    int quantity = 0;
    double price = 0; // purchase price
    double total = 0;
    std::optional<QString> publicationYear;
    std::optional<QString> depositNumber;
    std::optional<QString> isbn;
    std::optional<QString> publisherId;
    std::optional<QString> publisherName;
    std::optional<QString> coverPath;
    std::optional<double> sellingPrice; // for the catalogue
    std::optional<double> currencyPrice;
    std::optional<double> currencyTotal;

    // "id" is required.
    static PublishingPurchaseItem fromMap(const QJsonObject &map);
    static PublishingPurchaseItem fromRecord(const JsonRead::Record &record);
    // The line carries its invoice's id under "invoiceId".
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson(const QString &invoiceId) const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap(const QString &invoiceId) const;

    bool operator==(const PublishingPurchaseItem &) const = default;
};

// The party is the supplier.
struct PublishingPurchaseInvoice : DocumentHeader, DocumentAmounts, DocumentPayment
{
    QList<PublishingPurchaseItem> items;

    // The lines are read first by the caller. "id" is required; the currency fields are none
    // when absent; paymentSource defaults to "bank". The cash discount and the currency
    // factors are also taken from "cashdiscount", "multiplyby" and "divideby", which the key
    // normalisation leaves alone, so that such an answer loses nothing.
    static PublishingPurchaseInvoice fromMap(const QJsonObject &map, QList<PublishingPurchaseItem> items);
    static PublishingPurchaseInvoice fromRecord(const JsonRead::Record &record, QList<PublishingPurchaseItem> items);
    // The header without its lines.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingPurchaseInvoice &) const = default;
};
