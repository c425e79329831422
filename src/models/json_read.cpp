#include "models/json_read.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace JsonRead {

namespace {
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a flag");
    case QJsonValue::Double:
        return isWholeNumber(value) ? QStringLiteral("the integer %1").arg(value.toInteger())
                                    : QStringLiteral("the real %1").arg(value.toDouble());
    case QJsonValue::String:
        return QStringLiteral("the text \"%1\"").arg(value.toString().left(40));
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

FormatException missing(const Keys &keys)
{
    QStringList names;
    for (const char *key : keys)
        names << QStringLiteral("\"%1\"").arg(QString::fromLatin1(key));
    return FormatException(QStringLiteral("Missing required field %1").arg(names.join(QStringLiteral(" or "))));
}

QString stringOrThrow(const Found &found)
{
    if (!found.value.isString())
        throw wrongKind(found.key, found.value, "a text");
    return found.value.toString();
}

int integerOrThrow(const Found &found)
{
    if (!isWholeNumber(found.value))
        throw wrongKind(found.key, found.value, "an integer");
    const qint64 wide = found.value.toInteger();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        throw wrongKind(found.key, found.value, "an integer within range");
    return int(wide);
}

double realOrThrow(const Found &found)
{
    if (!found.value.isDouble())
        throw wrongKind(found.key, found.value, "a number");
    return found.value.toDouble();
}
} // namespace

Keys::Keys(std::initializer_list<const char *> keys)
{
    Q_ASSERT(keys.size() >= 1 && keys.size() <= m_keys.size());
    for (const char *key : keys) {
        if (m_count < int(m_keys.size()))
            m_keys[m_count++] = key;
    }
}

FormatException wrongKind(const QString &key, const QJsonValue &value, const char *expected)
{
    return FormatException(QStringLiteral("Field \"%1\" must be %2, not %3")
                               .arg(key, QString::fromLatin1(expected), kindName(value)));
}

FormatException wrongKind(QLatin1StringView key, const QJsonValue &value, const char *expected)
{
    return wrongKind(QString(key), value, expected);
}

// Looked up by Latin-1 view: no key text is built unless a failure names it.
Found find(const QJsonObject &map, const Keys &keys)
{
    for (const char *key : keys) {
        const QLatin1StringView name(key);
        QJsonValue value = map.value(name);
        if (!value.isUndefined() && !value.isNull())
            return {name, std::move(value)};
    }
    return {QLatin1StringView(keys.first()), QJsonValue(QJsonValue::Undefined)};
}

QString text(const QJsonObject &map, const Keys &keys, const QString &fallback)
{
    const Found found = find(map, keys);
    return found.present() ? stringOrThrow(found) : fallback;
}

std::optional<QString> optionalText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present())
        return std::nullopt;
    return stringOrThrow(found);
}

QString requiredText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present())
        throw missing(keys);
    return stringOrThrow(found);
}

namespace {
thread_local SharedTexts *openTexts = nullptr;
// Longer texts (descriptions, notes) rarely repeat: hashing them would cost for nothing.
constexpr qsizetype kLongestSharedText = 64;
} // namespace

SharedTexts::SharedTexts()
{
    if (!openTexts) {
        openTexts = this;
        m_active = true;
    }
}

SharedTexts::~SharedTexts()
{
    if (m_active)
        openTexts = nullptr;
}

QString SharedTexts::share(QString text)
{
    if (!openTexts || text.size() > kLongestSharedText)
        return text;
    // One hash lookup: insert keeps the text already held and returns it.
    return *openTexts->m_texts.insert(std::move(text));
}

QString sharedText(const QJsonObject &map, const Keys &keys, const QString &fallback)
{
    const Found found = find(map, keys);
    return found.present() ? SharedTexts::share(stringOrThrow(found)) : fallback;
}

std::optional<QString> optionalSharedText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present())
        return std::nullopt;
    return SharedTexts::share(stringOrThrow(found));
}

int integer(const QJsonObject &map, const Keys &keys, int fallback)
{
    const Found found = find(map, keys);
    return found.present() ? integerOrThrow(found) : fallback;
}

std::optional<int> optionalInteger(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present())
        return std::nullopt;
    return integerOrThrow(found);
}

double real(const QJsonObject &map, const Keys &keys, double fallback)
{
    const Found found = find(map, keys);
    return found.present() ? realOrThrow(found) : fallback;
}

std::optional<double> optionalReal(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present())
        return std::nullopt;
    return realOrThrow(found);
}

bool isOne(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1.0;
}

bool flag(const QJsonObject &map, const Keys &keys)
{
    return isOne(find(map, keys).value);
}

bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Whole numbers beyond 2^53 arrive as reals and are not exact any more.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0;
}

std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // One per thread: lists are read on the thread pool too.
    thread_local const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&](int group) { return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    QString fraction = match.captured(7);
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.leftJustified(3, QLatin1Char('0'), true).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    if (match.capturedView(8).isEmpty())
        return QDateTime(date, time, Qt::LocalTime);

    int offsetMinutes = 0;
    if (!match.capturedView(9).isEmpty()) {
        if (number(10) > 23 || number(11) > 59)
            return std::nullopt;
        offsetMinutes = number(10) * 60 + number(11);
        if (match.capturedView(9) == u"-")
            offsetMinutes = -offsetMinutes;
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-qint64(offsetMinutes) * 60);
}

QDateTime requiredDateTime(const QJsonObject &map, const Keys &keys)
{
    const QString value = requiredText(map, keys);
    const std::optional<QDateTime> parsed = parseIsoDateTime(value);
    if (!parsed)
        throw wrongKind(find(map, keys).key, QJsonValue(value), "an ISO-8601 date-time");
    return *parsed;
}

void checkTextIfPresent(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (found.present())
        stringOrThrow(found);
}

void checkNumberIfPresent(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (found.present())
        realOrThrow(found);
}

} // namespace JsonRead
