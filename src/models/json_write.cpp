/*
 * Turns C++ values into compact JSON text, and dates into ISO texts. A value becomes its final
 * UTF-8 bytes the moment it is wrapped, through the real and text writers or the nested
 * container's own output, and objects and arrays store those bytes rather than the value. Writing
 * a container is therefore only joining finished pieces with punctuation. Reading goes the other
 * way through Qt's parser, over a whole container or a single stored piece.
 */
#include "models/json_write.h"

#include <QCborValue>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace JsonWrite {

namespace {
QString isoDate(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}
} // namespace

QString isoDateTime(const QDateTime &value)
{
    const bool utc = value.timeSpec() == Qt::UTC;
    // UTC and local times are written as held; a time with a fixed offset or a named zone is moved
    // to local time first, since its offset is not written and would be lost.
    const QDateTime held = utc || value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
    const QTime time = held.time();
    return QStringLiteral("%1T%2:%3:%4.%5%6")
        .arg(isoDate(held.date()))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .arg(time.msec(), 3, 10, QLatin1Char('0'))
        .arg(utc ? QStringLiteral("Z") : QString());
}

// The day is taken in the zone the value is held in, without conversion: 23:30 UTC on the 5th
// gives the 5th, even where local time is already the 6th.
QString isoLocalMidnight(const QDateTime &value)
{
    return isoDate(value.date()) + QStringLiteral("T00:00:00.000");
}

} // namespace JsonWrite

namespace JsonWrite {

namespace {
const char *const hexDigits = "0123456789abcdef";

// Bytes that do not parse leave an empty array, whose element 0 is undefined.
QJsonValue readBack(const QByteArray &json)
{
    // Wrapped, so that a scalar reads too.
    const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
    return document.array().at(0);
}
} // namespace

QByteArray real(double value)
{
    if (!std::isfinite(value)) return QByteArrayLiteral("null");
    QByteArray out = QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole number under 2^53 is written out in digits; "1e+21" and the like already read
    // as reals.
    if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
        // Without this the 'g' form could give a round number an exponent. 10.0 becomes "10" here
        // and "10.0" below; 2.5 skips this step and stays "2.5".
        out = QByteArray::number(value, 'f', 0);
        // Keeps the sign of minus zero, which is written "-0.0".
        if (std::signbit(value) && !out.startsWith('-')) out.prepend('-');
    }
    if (!out.contains('.') && !out.contains('e') && !out.contains('E')) out.append(".0");
    return out;
}

QByteArray text(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte character are negative and would pass
        // the test for under 0x20; unsigned, they are 0x80 or more and are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (byte < 0x20) {
                out.append("\\u00").append(hexDigits[byte >> 4]).append(hexDigits[byte & 0xF]);
            } else {
                out.append(c);
            }
        }
    }
    out.append('"');
    return out;
}

// ---- Value ----

Value::Value(std::nullptr_t) : m_json(QByteArrayLiteral("null")) {}
Value::Value(bool value) : m_json(value ? QByteArrayLiteral("true") : QByteArrayLiteral("false")) {}
Value::Value(int value) : m_json(QByteArray::number(value)) {}
Value::Value(qint64 value) : m_json(QByteArray::number(value)) {}
Value::Value(double value) : m_json(real(value)) {}
// A null QString is written as "", not null; only an empty optional or nullptr gives null.
Value::Value(const QString &value) : m_json(text(value)) {}
// Without this overload a string literal would convert to bool and be written as true.
Value::Value(const char *utf8) : m_json(text(QString::fromUtf8(utf8))) {}
Value::Value(QLatin1StringView value) : m_json(text(QString(value))) {}
// The bytes are taken now, so later inserts into the object do not reach this value.
Value::Value(const Object &object) : m_json(object.toJson()) {}
Value::Value(const Array &array) : m_json(array.toJson()) {}
Value::Value(const std::optional<QString> &value) : m_json(value ? text(*value) : QByteArrayLiteral("null")) {}
Value::Value(const std::optional<int> &value) : m_json(value ? QByteArray::number(*value) : QByteArrayLiteral("null"))
{}
Value::Value(const std::optional<double> &value) : m_json(value ? real(*value) : QByteArrayLiteral("null")) {}

Value Value::of(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return Value(nullptr);
    case QJsonValue::Bool: return Value(value.toBool());
    case QJsonValue::String: return Value(value.toString());
    case QJsonValue::Double: {
        const QCborValue held = QCborValue::fromJsonValue(value);
        return held.isInteger() ? Value(held.toInteger()) : Value(value.toDouble());
    }
    case QJsonValue::Array: {
        Array array;
        for (const QJsonValue &element : value.toArray())
            array.append(of(element));
        return Value(array);
    }
    case QJsonValue::Object: return Value(Object::of(value.toObject()));
    }
    return Value(nullptr);
}

// ---- Object ----

Object::Object(std::initializer_list<std::pair<QString, Value>> entries)
{
    m_entries.reserve(qsizetype(entries.size()));
    for (const auto &[key, value] : entries)
        insert(key, value);
}

Object Object::of(const QJsonObject &map)
{
    Object object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), Value::of(it.value()));
    return object;
}

// Keeps each key unique, also for the list constructor: a=1, b=2, a=3 gives {"a":3,"b":2}. The
// search is linear, so cost grows with the number of keys.
Object &Object::insert(const QString &key, const Value &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == key) {
            entry.second = value.json();
            return *this;
        }
    }
    m_entries.append({key, value.json()});
    return *this;
}

bool Object::contains(const QString &key) const
{
    for (const auto &entry : m_entries)
        if (entry.first == key) return true;
    return false;
}

QStringList Object::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const auto &entry : m_entries)
        result.append(entry.first);
    return result;
}

QByteArray Object::toJson() const
{
    QByteArray out;
    out.append('{');
    bool first = true;
    for (const auto &[key, json] : m_entries) {
        if (!first) out.append(',');
        first = false;
        // Keys are stored raw and escaped here; values are already JSON, and escaping them again
        // would turn them into strings.
        out.append(text(key)).append(':').append(json);
    }
    out.append('}');
    return out;
}

// Qt holds a whole real as an integer, so 10.0 sent through here and back through of() is written
// as 10.
QJsonObject Object::toMap() const
{
    return QJsonDocument::fromJson(toJson()).object();
}

// Parses only the one stored value. A key holding null gives Null, which differs from the
// undefined of an absent key.
QJsonValue Object::value(const QString &key) const
{
    for (const auto &entry : m_entries)
        if (entry.first == key) return readBack(entry.second);
    return QJsonValue(QJsonValue::Undefined);
}

// ---- Array ----

Array::Array(std::initializer_list<Value> values)
{
    m_values.reserve(qsizetype(values.size()));
    for (const Value &value : values)
        m_values.append(value.json());
}

// An array given as the value is added as one nested element, not joined on: [1] with [2,3] gives
// [1,[2,3]].
Array &Array::append(const Value &value)
{
    m_values.append(value.json());
    return *this;
}

QByteArray Array::toJson() const
{
    QByteArray out;
    out.append('[');
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (i > 0) out.append(',');
        out.append(m_values.at(i));
    }
    out.append(']');
    return out;
}

QJsonArray Array::toArray() const
{
    return QJsonDocument::fromJson(toJson()).array();
}

} // namespace JsonWrite
