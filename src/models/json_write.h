#pragma once
// Value writers shared by every record writer: none becomes JSON null, flags go out as the
// integers 1 and 0, date-times as ISO-8601 texts.
//
// Request bodies are written by JsonWrite::Object, not QJsonObject: a QJsonObject sorts its
// keys and writes the real 10.0 as 10, while the server is sent each record's keys in the
// record's own order and a real as a real (10.0). An Object keeps its keys in the order they
// were put in and each value in the kind it was given:
//
//   JsonWrite::Object{{"id", id}, {"quantity", 3}, {"price", 10.0}, {"isCash", flag(true)},
//                     {"clientId", std::optional<QString>()}}
//   -> {"id":"…","quantity":3,"price":10.0,"isCash":1,"clientId":null}
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

namespace JsonWrite {

class Object;
class Array;

// One JSON value, already written. The C++ type given picks the JSON form: int and qint64
// an integer, double a real (a whole one keeps ".0"), bool true or false, a text a string,
// nullptr or an empty optional null.
class Value
{
public:
    Value(std::nullptr_t);
    Value(bool value);
    Value(int value);
    Value(qint64 value);
    Value(double value);
    Value(const QString &text);
    Value(const char *utf8);
    Value(QLatin1StringView text);
    Value(const Object &object);
    Value(const Array &array);
    Value(const std::optional<QString> &text);
    Value(const std::optional<int> &value);
    Value(const std::optional<double> &value);
    // A value read from elsewhere: a number Qt holds as an integer (Qt reads a whole number
    // so, 3.0 included) stays one, any other number is a real.
    static Value of(const QJsonValue &value);

    const QByteArray &json() const { return m_json; }

private:
    QByteArray m_json;
};

// A JSON object whose keys stay in the order they were put in.
class Object
{
public:
    Object() = default;
    Object(std::initializer_list<std::pair<QString, Value>> entries);

    // An object read from elsewhere and sent on: its keys in the order Qt keeps them (sorted).
    static Object of(const QJsonObject &map);

    // Adds the key at the end; a key already there keeps its place and takes the new value.
    Object &insert(const QString &key, const Value &value);
    bool contains(const QString &key) const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const;

    // The compact JSON text, UTF-8: no blanks, keys in order.
    QByteArray toJson() const;
    // The same read back as a QJsonObject (whose keys sort): for readers and comparisons.
    QJsonObject toMap() const;
    // One value read back; undefined when the key is absent.
    QJsonValue value(const QString &key) const;

    bool operator==(const Object &) const = default;

private:
    QList<std::pair<QString, QByteArray>> m_entries;
};

// A JSON array of written values, in order.
class Array
{
public:
    Array() = default;
    Array(std::initializer_list<Value> values);

    Array &append(const Value &value);
    qsizetype size() const { return m_values.size(); }

    QByteArray toJson() const;
    QJsonArray toArray() const;

    bool operator==(const Array &) const = default;

private:
    QList<QByteArray> m_values;
};

// The JSON form of a real: the shortest text that reads back to the same number, with ".0"
// after a whole one; null for a value that is not finite (JSON has no form for it).
QByteArray real(double value);
// A text as a JSON string: quotes, backslashes and control characters escaped, the rest UTF-8.
QByteArray text(const QString &value);

inline int flag(bool value)
{
    return value ? 1 : 0;
}

// "yyyy-MM-ddTHH:mm:ss.zzz", with "Z" only for a time held in UTC; a time held with another
// zone is written in local time.
QString isoDateTime(const QDateTime &value);

// Local midnight of the value's calendar day: "yyyy-MM-ddT00:00:00.000".
QString isoLocalMidnight(const QDateTime &value);

} // namespace JsonWrite
