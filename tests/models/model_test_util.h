#pragma once
// Small helpers for the record tests: maps written as JSON text, and key-by-key comparison
// that names the first key that differs.
#include "models/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

namespace ModelTest {

inline QJsonObject json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad test JSON: %s (%s)", text, qPrintable(error.errorString()));
    return document.object();
}

// The same map with every key in lower case, as the server spells some answers.
inline QJsonObject lowerCased(const QJsonObject &map)
{
    QJsonObject result;
    for (auto it = map.begin(); it != map.end(); ++it)
        result.insert(it.key().toLower(), it.value());
    return result;
}

inline QJsonObject with(QJsonObject map, const QString &key, const QJsonValue &value)
{
    map.insert(key, value);
    return map;
}

// Every key of expected is in actual with an equal value, and actual has no other key.
inline bool sameMap(const QJsonObject &actual, const QJsonObject &expected)
{
    bool same = true;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key())) {
            qWarning("missing key %s", qPrintable(it.key()));
            same = false;
        } else if (actual.value(it.key()) != it.value()) {
            qWarning(
                "key %s: got %s, expected %s", qPrintable(it.key()),
                QJsonDocument(QJsonObject{{"v", actual.value(it.key())}}).toJson(QJsonDocument::Compact).constData(),
                QJsonDocument(QJsonObject{{"v", it.value()}}).toJson(QJsonDocument::Compact).constData());
            same = false;
        }
    }
    for (const QString &key : actual.keys()) {
        if (!expected.contains(key)) {
            qWarning("unexpected key %s", qPrintable(key));
            same = false;
        }
    }
    return same;
}

// The writer puts exactly these keys (listed in the order the server documents them).
inline bool hasExactKeys(const QJsonObject &map, QStringList keys)
{
    QStringList actual = map.keys();
    actual.sort();
    keys.sort();
    if (actual != keys) {
        qWarning("keys %s, expected %s", qPrintable(actual.join(',')), qPrintable(keys.join(',')));
        return false;
    }
    return true;
}

} // namespace ModelTest
