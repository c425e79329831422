#pragma once
// Field readers shared by every record reader: one rule per kind of value, so that all
// records default, fall back and fail the same way. A failure is a FormatException naming
// the key and what was expected; nothing here catches.
#include "models/app_exception.h"
#include "models/json_scan.h"

#include <QCborValue>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace JsonRead {

// One key, or up to three keys in order of preference: a later key is consulted only when
// the earlier ones are absent or hold null.
class Keys
{
public:
    Keys(const char *key) : m_keys{key}, m_count(1) {}
    Keys(std::initializer_list<const char *> keys);

    const char *const *begin() const { return m_keys.data(); }
    const char *const *end() const { return m_keys.data() + m_count; }
    const char *first() const { return m_keys[0]; }
    int size() const { return m_count; }

private:
    std::array<const char *, 3> m_keys{};
    int m_count = 0;
};

// The value found under the keys, and the key it was found under.
struct Found
{
    QLatin1StringView key;
    QJsonValue value; // Undefined when every key is absent or null
    bool present() const { return !value.isUndefined(); }
};

class Record;

// First value that is neither absent nor null.
Found find(const QJsonObject &map, const Keys &keys);
Found find(const Record &record, const Keys &keys);

// The keys of an object as Qt keeps them (sorted, one each). Every record of a list has the
// same keys, so a thread keeps the last few sets it met: an object with one of them is
// recognised by comparing its keys in place, and its fields are then read by position
// instead of one search per field.
class Layout
{
public:
    // The layout of map (one met lately on this thread, or a new one). With remember, the
    // next call for this same object (not a copy with other contents) answers without
    // comparing its keys again: the key renaming checks an object just before its reader does.
    static std::shared_ptr<const Layout> of(const QJsonObject &map, bool remember = false);
    // The layout of a scanned object's keys in the order they came, each followed by a NUL
    // (one met lately on this thread, or a new one); none when a key comes twice.
    static const std::shared_ptr<const Layout> &ofScanned(const QByteArray &keys);

    qsizetype size() const { return m_names.size(); }
    const QStringList &names() const { return m_names; }
    // A scanned layout's keys as ofScanned took them (empty for a parsed object's).
    const QByteArray &scannedKeys() const { return m_scannedKeys; }

    // Positions of a reader's keys (-1 where absent), one entry per read in a record: the
    // reads of every record of a list come in the same order, so the n-th read of a record
    // is answered by the n-th entry when its keys are the same texts.
    struct Step
    {
        std::array<QByteArray, 3> keys;
        std::array<qsizetype, 3> index{-1, -1, -1};
        int count = 0;
        bool sameKeys(const Keys &asked) const
        {
            if (asked.size() != count) return false;
            const char *const *key = asked.begin();
            for (int i = 0; i < count; ++i) {
                if (std::strcmp(keys[size_t(i)].constData(), key[i]) != 0) return false;
            }
            return true;
        }
    };
    const Step &step(int n, const Keys &keys) const
    {
        if (size_t(n) < m_steps.size() && m_steps[size_t(n)].sameKeys(keys)) return m_steps[size_t(n)];
        return resolve(n, keys);
    }

    // Whether a key is one the server spells otherwise (answered once by the key renaming).
    mutable std::optional<bool> serverSpelling;

private:
    friend struct LayoutCache;
    bool matches(const QJsonObject &map) const;
    const Step &resolve(int n, const Keys &keys) const;
    QList<QCborValue> m_keys; // own copies: nothing of the answer is held
    QByteArray m_scannedKeys; // a scanned layout's keys as ofScanned takes them
    QStringList m_names;
    mutable std::vector<Step> m_steps;
};

// An object read by position through its layout: a parsed object, or one scanned from its
// text (JsonScan), whose texts and numbers are then made from the bytes. Every reader below
// also takes a Record and answers exactly as with the object itself: the same key
// preference, defaults and failures (a value of the wrong kind is handed to the object's own
// reader, which fails).
class Record
{
public:
    explicit Record(const QJsonObject &map);
    // Object o of objects (scanned, or else parsed whole); objects must outlive the record.
    Record(const JsonScan::Objects &objects, qsizetype o);

    // The object as parsed (a scanned one is parsed on first use).
    const QJsonObject &object() const;
    const Layout &layout() const { return *m_layout; }

    // The first of the keys whose value is neither absent nor null.
    struct Hit
    {
        qsizetype index = -1;
        QJsonValue::Type type = QJsonValue::Undefined;
        int key = 0;
        bool present() const { return index >= 0; }
    };
    Hit find(const Keys &keys) const;
    QJsonValue::Type typeAt(qsizetype index) const;
    QString textAt(qsizetype index) const; // a String's
    QString sharedTextAt(qsizetype index) const; // the same through the open SharedTexts
    double numberAt(qsizetype index) const; // a Double's
    QJsonValue valueAt(qsizetype index) const;

private:
    mutable QJsonObject m_map;
    const JsonScan::Objects *m_scanned = nullptr;
    qsizetype m_object = -1;
    std::shared_ptr<const Layout> m_kept; // a parsed object's layout
    const Layout *m_layout = nullptr;
    mutable int m_step = 0;
};

// Texts: the value must be a JSON string.
QString text(const QJsonObject &map, const Keys &keys, const QString &fallback = {});
std::optional<QString> optionalText(const QJsonObject &map, const Keys &keys);
QString requiredText(const QJsonObject &map, const Keys &keys);
QString text(const Record &record, const Keys &keys, const QString &fallback = {});
std::optional<QString> optionalText(const Record &record, const Keys &keys);
QString requiredText(const Record &record, const Keys &keys);

// While a SharedTexts is open on the thread, equal texts read through sharedText and
// optionalSharedText are one shared string: a long list repeats its names, ids and dates
// thousands of times, and each would otherwise keep a copy of its own. Scopes may nest (the
// outermost one is used); without one these read exactly as text and optionalText.
class SharedTexts
{
public:
    SharedTexts();
    ~SharedTexts();
    SharedTexts(const SharedTexts &) = delete;
    SharedTexts &operator=(const SharedTexts &) = delete;
    // A scope not opened on the thread that makes it: a list read a piece at a time on
    // whichever threads are free opens it around each run of pieces (Use), so that equal
    // texts stay shared across them. One thread at a time may use it.
    struct Detached
    {};
    explicit SharedTexts(Detached);
    // Opens `texts` on this thread while it lives, unless a scope is open already.
    class Use
    {
    public:
        explicit Use(SharedTexts &texts);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        bool m_opened = false;
    };

    // The equal text already held by the open scope, else text itself (then held).
    static QString share(QString text);
    // The same for a text read from UTF-8 bytes: an equal text met before is found from the
    // bytes, without making the text again.
    static QString shareUtf8(QByteArrayView utf8);

private:
    class ByBytes;
    QSet<QString> m_texts;
    std::unique_ptr<ByBytes> m_byBytes;
    bool m_active = false;
    bool m_detached = false; // made room for many texts at once
};
QString sharedText(const QJsonObject &map, const Keys &keys, const QString &fallback = {});
std::optional<QString> optionalSharedText(const QJsonObject &map, const Keys &keys);
QString sharedText(const Record &record, const Keys &keys, const QString &fallback = {});
std::optional<QString> optionalSharedText(const Record &record, const Keys &keys);
QString requiredSharedText(const Record &record, const Keys &keys);

// Integers: the value must be a whole JSON number within the range of int; a fraction,
// a text or a flag fails. (Qt's JSON decoding stores 12.0 as the integer 12, so the two
// cannot be told apart once decoded.)
int integer(const QJsonObject &map, const Keys &keys, int fallback = 0);
std::optional<int> optionalInteger(const QJsonObject &map, const Keys &keys);
int integer(const Record &record, const Keys &keys, int fallback = 0);
std::optional<int> optionalInteger(const Record &record, const Keys &keys);

// Reals: any JSON number.
double real(const QJsonObject &map, const Keys &keys, double fallback = 0);
std::optional<double> optionalReal(const QJsonObject &map, const Keys &keys);
double real(const Record &record, const Keys &keys, double fallback = 0);
std::optional<double> optionalReal(const Record &record, const Keys &keys);

// Flags of records: true only for a number equal to 1 (JSON true and the text "1" are
// false). Never fails.
bool flag(const QJsonObject &map, const Keys &keys);
bool flag(const Record &record, const Keys &keys);
bool isOne(const QJsonValue &value);

// A whole JSON number (see integer()).
bool isWholeNumber(const QJsonValue &value);

// Date-times, strict: an ISO-8601 date, or a date followed by "T" or a blank and a time,
// with an optional zone ("Z" or an offset). With a zone the result is held in UTC,
// without one in local time. Returns none for a text that does not parse.
std::optional<QDateTime> parseIsoDateTime(const QString &text);
QDateTime requiredDateTime(const QJsonObject &map, const Keys &keys);
QDateTime requiredDateTime(const Record &record, const Keys &keys);

// Checks, as requiredText does, a key the record does not keep.
void checkRequiredText(const Record &record, const Keys &keys);
// Checks that a key the record does not keep has the right kind when present.
void checkTextIfPresent(const QJsonObject &map, const Keys &keys);
void checkNumberIfPresent(const QJsonObject &map, const Keys &keys);
void checkTextIfPresent(const Record &record, const Keys &keys);
void checkNumberIfPresent(const Record &record, const Keys &keys);

// The failure for a value of the wrong kind, e.g. wrongKind("total", value, "a number").
FormatException wrongKind(const QString &key, const QJsonValue &value, const char *expected);
FormatException wrongKind(QLatin1StringView key, const QJsonValue &value, const char *expected);

// Reads a list of JSON objects with the given reader: absent or null is the empty list,
// anything but an array of objects fails. One element that cannot be read fails the list.
template <typename Reader>
auto objectList(const QJsonValue &value, const char *what, Reader read) -> QList<decltype(read(QJsonObject()))>
{
    QList<decltype(read(QJsonObject()))> result;
    if (value.isUndefined() || value.isNull()) return result;
    if (!value.isArray()) throw wrongKind(QString::fromLatin1(what), value, "a list");
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject()) throw wrongKind(QString::fromLatin1(what), element, "a list of objects");
        result.append(read(element.toObject()));
    }
    return result;
}

} // namespace JsonRead
