#pragma once
// A client or, with isSupplier set, a supplier. Keys are read in one spelling only.
#include "models/json_write.h"
#include <QJsonObject>
#include <QString>
#include <optional>

namespace JsonRead {
class Record;
}

struct PublishingClient
{
    QString id;
    QString companyName;
    QString managerName;
    std::optional<QString> address;
    std::optional<QString> landline;
    QString mobile1;
    bool isWhatsApp1 = false;
    std::optional<QString> mobile2;
    bool isWhatsApp2 = false;
    bool isSupplier = false;

    // "id" is required; flags are true only for the number 1.
    static PublishingClient fromMap(const QJsonObject &map);
    static PublishingClient fromRecord(const JsonRead::Record &record);
    // Flags go out as 1 and 0.
    // The map sent to the server: its keys in order, a real as a real (10.0).
    JsonWrite::Object toJson() const;
    // toJson() read back (a QJsonObject sorts its keys).
    QJsonObject toMap() const;

    bool operator==(const PublishingClient &) const = default;
};
