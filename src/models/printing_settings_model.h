#pragma once
// The printing-cost settings. The reader checks the server's cost keys but keeps none of
// them: the record only tells whether settings were read ("current") or not.
#include <QJsonObject>
#include <QString>
#include <optional>

struct PrintingSettings
{
    std::optional<QString> id;

    // The fourteen cost keys must be numbers when present; "createdAt" is a required
    // ISO-8601 text. The record read carries the id "current".
    static PrintingSettings fromMap(const QJsonObject &map);
    // The record without id.
    static PrintingSettings empty();

    bool operator==(const PrintingSettings &) const = default;
};
