#pragma once
// The catalogue: one title with its stock, and the categories books are filed under.
// Keys are read in one spelling only (the server answers these in camelCase).
#include "models/json_write.h"
#include <QJsonObject>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingBook
{
    QString id;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    QString bookName;
    QString authorName;
    QString publicationYear;
    double price = 0;
    double cost = 0;
    QString depositNumber;
    QString isbn; // "-" or empty: the book has none
    std::optional<QString> publisherId;
    std::optional<QString> publisherName;
    int quantity = 0; // stock kept by the server
    std::optional<QString> coverPath; // a file on this computer

    // "id" is required.
    static PublishingBook fromMap(const QJsonObject &map);
    static PublishingBook fromRecord(const JsonRead::Record &record);
    // The same map is sent when a book is added and when it is changed.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingBook &) const = default;
};

struct BookCategory
{
    QString id;
    QString name;

    // "id" is required.
    static BookCategory fromMap(const QJsonObject &map);
    static BookCategory fromRecord(const JsonRead::Record &record);
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const BookCategory &) const = default;
};
