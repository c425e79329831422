/*
 * Reads typed values out of JSON objects and throws a FormatException that names the field when a
 * value does not fit. A reader takes several spellings of a key, and the first one that is present
 * and not null wins. The same readers exist for a plain object and for a Record, which finds
 * fields by position through a remembered Layout and turns to the object's reader when a value
 * does not fit. Open text scopes and layout caches are kept per thread, so using them takes no
 * lock.
 */
#include "models/json_read.h"

#include <QCborMap>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace JsonRead {

namespace {
// Describes a value for a failure message: 5 gives "the integer 5", 5.5 gives "the real 5.5". A
// text is cut to 40 characters so that a long one does not swamp the message.
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a flag");
    case QJsonValue::Double:
        return isWholeNumber(value) ? QStringLiteral("the integer %1").arg(value.toInteger())
                                    : QStringLiteral("the real %1").arg(value.toDouble());
    case QJsonValue::String: return QStringLiteral("the text \"%1\"").arg(value.toString().left(40));
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    // Reached for Undefined, the value of a key that is not there.
    return QStringLiteral("nothing");
}

// Names each accepted spelling, as in: Missing required field "clientId" or "clientid".
FormatException missing(const Keys &keys)
{
    QStringList names;
    for (const char *key : keys)
        names << QStringLiteral("\"%1\"").arg(QString::fromLatin1(key));
    return FormatException(QStringLiteral("Missing required field %1").arg(names.join(QStringLiteral(" or "))));
}

// Callers deal with absence first. The key in the failure is the spelling that held the value, not
// the first one asked for.
QString stringOrThrow(const Found &found)
{
    if (!found.value.isString()) throw wrongKind(found.key, found.value, "a text");
    return found.value.toString();
}

int integerOrThrow(const Found &found)
{
    // 3 and 3.0 both pass, 3.5 does not.
    if (!isWholeNumber(found.value)) throw wrongKind(found.key, found.value, "an integer");
    const qint64 wide = found.value.toInteger();
    // Checked in 64 bits before narrowing: 3000000000 is whole but beyond a 32-bit int, and the
    // cast would silently change it.
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        throw wrongKind(found.key, found.value, "an integer within range");
    return int(wide);
}

double realOrThrow(const Found &found)
{
    // JSON has one number kind, so whole numbers pass as well; the text "12" does not.
    if (!found.value.isDouble()) throw wrongKind(found.key, found.value, "a number");
    return found.value.toDouble();
}
} // namespace

Keys::Keys(std::initializer_list<const char *> keys)
{
    Q_ASSERT(keys.size() >= 1 && keys.size() <= m_keys.size());
    for (const char *key : keys) {
        // The assertion is gone in a release build, so this bound is what keeps a list that is too
        // long from writing past the array. Keys beyond the room are then dropped.
        if (m_count < int(m_keys.size())) m_keys[m_count++] = key;
    }
}

// Reads like: Field "amount" must be a number, not the text "12". The three parts go into one
// arg() call, so a "%1" inside the server's text stays as it is and is not replaced in a later
// pass.
FormatException wrongKind(const QString &key, const QJsonValue &value, const char *expected)
{
    return FormatException(
        QStringLiteral("Field \"%1\" must be %2, not %3").arg(key, QString::fromLatin1(expected), kindName(value)));
}

FormatException wrongKind(QLatin1StringView key, const QJsonValue &value, const char *expected)
{
    return wrongKind(QString(key), value, expected);
}

// Looked up by Latin-1 view: no key text is built unless a failure names it.
Found find(const QJsonObject &map, const Keys &keys)
{
    // Null counts as absent, so the search goes on: with "clientId" null and "clientid" holding
    // "7", the answer is "7" under the key "clientid".
    for (const char *key : keys) {
        const QLatin1StringView name(key);
        QJsonValue value = map.value(name);
        if (!value.isUndefined() && !value.isNull()) return {name, std::move(value)};
    }
    // An undefined value marks absence; the first spelling is given as the key.
    return {QLatin1StringView(keys.first()), QJsonValue(QJsonValue::Undefined)};
}

// The fallback stands for an absent or null field. A value of another kind throws and is not
// replaced.
QString text(const QJsonObject &map, const Keys &keys, const QString &fallback)
{
    const Found found = find(map, keys);
    return found.present() ? stringOrThrow(found) : fallback;
}

std::optional<QString> optionalText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present()) return std::nullopt;
    return stringOrThrow(found);
}

// An empty text passes, since presence and kind are what is checked.
QString requiredText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present()) throw missing(keys);
    return stringOrThrow(found);
}

namespace {
// The scope open on this thread, not owned. While it is null, share() and shareUtf8() hand back
// plain texts.
thread_local SharedTexts *openTexts = nullptr;
// Longer texts (descriptions, notes) rarely repeat: hashing them would cost for nothing.
constexpr qsizetype kLongestSharedText = 64;
// A scope used for many pieces (of several lists read at once) meets tens of thousands of
// texts: the book ids and names, the parties, the dates.
constexpr size_t kDetachedTexts = size_t(1) << 15;
} // namespace

// Texts by their UTF-8 bytes: a table with open addressing over the list of texts, made once
// per scope. A slot is 8 bytes (a part of the hash and the text's place in the list), so that
// a lookup touches one line of a table of a few hundred KB: slots holding the texts made each
// long list's tables several MB of fresh pages, whose first touches were a good part of the
// list's read. An entry keeps a copy of the bytes it was made from (those may be gone by the
// next lookup), so that a lookup compares bytes: comparing UTF-8 with the text's UTF-16 was
// a tenth of a client movements list's read.
class SharedTexts::ByBytes
{
public:
    // Starts without a table: with a capacity of 0, the first share() calls grow().
    ByBytes() = default;
    // Room for `texts` at once: growing by doubling, each step a fresh block with everything
    // copied into it.
    explicit ByBytes(size_t texts)
    {
        m_entries.reserve(texts);
        m_bytes.reserve(qsizetype(texts) * kBytesATextRoom);
        size_t capacity = kSlots;
        // Finds the first power of two whose half holds the texts. For kDetachedTexts, 32768, that
        // is 65536 slots of 8 bytes, 512 KB.
        while (capacity / 2 < texts)
            capacity *= 2;
        m_slots.reset(static_cast<Slot *>(std::calloc(capacity, sizeof(Slot))));
        // When calloc fails the capacity stays 0, and the first share() tries again through
        // grow().
        if (m_slots) m_capacity = capacity;
    }

    // Gives back the text held for these bytes, or makes and keeps one. The copy returned shares
    // its characters with the entry, as QString copies do.
    QString share(QByteArrayView utf8)
    {
        // Out of memory: made, not shared.
        if ((m_entries.size() + 1) * 2 > m_capacity && !grow()) return QString::fromUtf8(utf8);
        const size_t hash = qHash(utf8);
        const quint32 tag = tagOf(hash);
        // Linear probing from the hash's low bits. The capacity is a power of two, so the mask
        // wraps like a remainder, and since at least half of the slots are free the loop reaches a
        // free one when the text is new.
        for (size_t i = hash & (m_capacity - 1);; i = (i + 1) & (m_capacity - 1)) {
            Slot &slot = m_slots.get()[i];
            if (slot.entry == 0) {
                // A free slot ends the chain, so the text is not in the table. The place is noted
                // before the append, and as an offset, because a growing m_bytes may move its
                // block.
                const qsizetype at = m_bytes.size();
                m_bytes.append(utf8.data(), utf8.size());
                m_entries.push_back(Entry{QString::fromUtf8(utf8), hash, at, utf8.size()});
                // Read after push_back, the size is already the entry's place plus one, which
                // keeps 0 for free slots.
                slot = Slot{tag, quint32(m_entries.size())};
                return m_entries.back().text;
            }
            // Different tags mean different hashes and so different bytes; the entry itself need
            // not be touched. Equal tags prove nothing, hence the byte comparison below.
            if (slot.tag != tag) continue;
            const Entry &entry = m_entries[slot.entry - 1];
            if (entry.bytes == utf8.size()
                && std::memcmp(m_bytes.constData() + entry.at, utf8.data(), size_t(utf8.size())) == 0)
                return entry.text;
        }
    }

private:
    struct Slot
    {
        quint32 tag; // the hash's upper half
        quint32 entry; // the text's place in m_entries plus one; calloc's zero: free
    };
    struct Entry
    {
        QString text;
        // Kept so that grow() can place the entry again without hashing its bytes a second time.
        size_t hash; // of the UTF-8 bytes
        qsizetype at; // the bytes' place in m_bytes
        qsizetype bytes;
    };
    struct Free
    {
        // Memory from calloc must go back through std::free; the default deleter of unique_ptr
        // would use delete.
        void operator()(Slot *table) const { std::free(table); }
    };
    static quint32 tagOf(size_t hash) { return quint32(quint64(hash) >> 32); }

    // Twice the slots (kSlots at first), kept at most half taken.
    bool grow()
    {
        // With 4096 slots, 2048 texts fit; for the next one share() computes (2048 + 1) * 2 =
        // 4098, which is over 4096, and asks for 8192 slots.
        const size_t capacity = m_capacity ? m_capacity * 2 : kSlots;
        // A slot holds the entry's place plus one in 32 bits, so the number of entries has to stay
        // below that range.
        if (capacity / 2 >= std::numeric_limits<quint32>::max()) return false;
        std::unique_ptr<Slot, Free> table(static_cast<Slot *>(std::calloc(capacity, sizeof(Slot))));
        // The old table is still in place here, so a failed growth loses no text already shared.
        if (!table) return false;
        // The entries differ from one another, so each takes the first free slot of its chain
        // without a comparison.
        for (size_t e = 0; e < m_entries.size(); ++e) {
            size_t i = m_entries[e].hash & (capacity - 1);
            while (table.get()[i].entry != 0)
                i = (i + 1) & (capacity - 1);
            table.get()[i] = Slot{tagOf(m_entries[e].hash), quint32(e + 1)};
        }
        // Swapped in after it is filled; the old table is freed by this assignment.
        m_slots = std::move(table);
        m_capacity = capacity;
        return true;
    }

    static constexpr size_t kSlots = size_t(1) << 12;
    // The bytes of a shared text, about (ids and names).
    static constexpr qsizetype kBytesATextRoom = 32;
    std::unique_ptr<Slot, Free> m_slots;
    size_t m_capacity = 0;
    std::vector<Entry> m_entries;
    QByteArray m_bytes; // every entry's UTF-8 bytes, one after another
};

// The outermost scope on a thread takes effect. One made while another is open stays inactive, and
// texts read inside it go to the outer scope.
SharedTexts::SharedTexts()
{
    if (!openTexts) {
        openTexts = this;
        m_active = true;
    }
}

SharedTexts::~SharedTexts()
{
    // An inactive scope must leave the pointer alone, or it would close the outer one early. The
    // pointer is per thread, so a scope has to end on the thread it began on.
    if (m_active) openTexts = nullptr;
}

// Opens nothing by itself: such a scope serves a thread while a Use on it is alive. Neither
// share() nor shareUtf8() takes a lock, so one thread at a time may use it.
SharedTexts::SharedTexts(Detached) : m_detached(true) {}

SharedTexts::Use::Use(SharedTexts &texts)
{
    // Inside another open scope this does nothing, and m_opened stays unset so that the destructor
    // leaves that scope open.
    if (!openTexts) {
        openTexts = &texts;
        m_opened = true;
    }
}

SharedTexts::Use::~Use()
{
    if (m_opened) openTexts = nullptr;
}

QString SharedTexts::share(QString text)
{
    // The limit is counted in UTF-16 units: a text of 64 is still shared, one of 65 is returned as
    // it came.
    if (!openTexts || text.size() > kLongestSharedText) return text;
    // One hash lookup: insert keeps the text already held and returns it.
    return *openTexts->m_texts.insert(std::move(text));
}

QString SharedTexts::shareUtf8(QByteArrayView utf8)
{
    // An Arabic letter takes two bytes: the limit in bytes is twice share()'s in letters.
    if (!openTexts || utf8.size() > 2 * kLongestSharedText) return QString::fromUtf8(utf8);
    // Made at the first UTF-8 text, so a scope that meets ready QStrings alone pays for no table.
    // The table is separate from m_texts: a text that arrives both ways is held once in each.
    if (!openTexts->m_byBytes)
        openTexts->m_byBytes =
            openTexts->m_detached ? std::make_unique<ByBytes>(kDetachedTexts) : std::make_unique<ByBytes>();
    return openTexts->m_byBytes->share(utf8);
}

QString sharedText(const QJsonObject &map, const Keys &keys, const QString &fallback)
{
    const Found found = find(map, keys);
    // The fallback is returned as it is, without entering the scope.
    return found.present() ? SharedTexts::share(stringOrThrow(found)) : fallback;
}

std::optional<QString> optionalSharedText(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (!found.present()) return std::nullopt;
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
    if (!found.present()) return std::nullopt;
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
    if (!found.present()) return std::nullopt;
    return realOrThrow(found);
}

// A JSON true and the text "1" are not one; 1 and 1.0 are.
bool isOne(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1.0;
}

// Does not throw: an absent field gives an undefined value, which is not one.
bool flag(const QJsonObject &map, const Keys &keys)
{
    return isOne(find(map, keys).value);
}

bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // Whole numbers beyond 2^53 arrive as reals and are not exact any more.
    return std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0;
}

// Accepts a date alone or with a time, with or without separators, and with an optional zone, as
// in "2024-03-05", "20240305" and "2024-03-05T14:30:05.25+02:00". The result is in local time when
// the text has no zone and in UTC when it has one.
std::optional<QDateTime> parseIsoDateTime(const QString &text)
{
    // One per thread: lists are read on the thread pool too.
    thread_local const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    auto number = [&](int group) {
        // Parts left out count as 0, so a date alone means midnight and "T14" means 14:00:00.
        return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
    };

    const QDate date(number(1), number(2), number(3));
    QString fraction = match.captured(7);
    // The digits are a decimal fraction, so they are padded on the right and cut to three: "5"
    // gives 500 ms, "25" gives 250, and "123456" gives 123 without rounding.
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.leftJustified(3, QLatin1Char('0'), true).toInt();
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The pattern checks digits, not ranges; the 30th of February and hour 24 are refused here.
    if (!date.isValid() || !time.isValid()) return std::nullopt;

    if (match.capturedView(8).isEmpty()) return QDateTime(date, time, Qt::LocalTime);

    int offsetMinutes = 0;
    // Group 9 is the sign. It is empty for "Z", which leaves the offset at 0.
    if (!match.capturedView(9).isEmpty()) {
        if (number(10) > 23 || number(11) > 59) return std::nullopt;
        offsetMinutes = number(10) * 60 + number(11);
        if (match.capturedView(9) == u"-") offsetMinutes = -offsetMinutes;
    }
    // The offset is subtracted to reach UTC: 14:30+02:00 has 120 minutes and gives 12:30, while
    // 14:30-03:30 has -210 and gives 18:00.
    return QDateTime(date, time, Qt::UTC).addSecs(-qint64(offsetMinutes) * 60);
}

QDateTime requiredDateTime(const QJsonObject &map, const Keys &keys)
{
    const QString value = requiredText(map, keys);
    const std::optional<QDateTime> parsed = parseIsoDateTime(value);
    // The second lookup runs on failure alone, to name the spelling that held the text.
    if (!parsed) throw wrongKind(find(map, keys).key, QJsonValue(value), "an ISO-8601 date-time");
    return *parsed;
}

void checkTextIfPresent(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    // Called for its throw; the text is dropped.
    if (found.present()) stringOrThrow(found);
}

void checkNumberIfPresent(const QJsonObject &map, const Keys &keys)
{
    const Found found = find(map, keys);
    if (found.present()) realOrThrow(found);
}

// ---- Layouts and records ----

struct LayoutCache
{
    static constexpr int kKept = 8;
    std::array<std::shared_ptr<Layout>, kKept> layouts;
    int next = 0;
    // The object last passed with remember, and its layout.
    QCborMap remembered;
    // Valid together with remembered; of() sets and clears the two as a pair.
    std::shared_ptr<const Layout> rememberedLayout;

    // Takes the keys in the map's own order, so a key's place in the layout is also its field's
    // place in an object with these keys. Each name is held twice: as a QCborValue for matches()
    // and as a QString for resolve().
    static std::shared_ptr<Layout> fresh(const QCborMap &map)
    {
        auto layout = std::make_shared<Layout>();
        layout->m_keys.reserve(map.size());
        layout->m_names.reserve(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QString name = it.key().toString();
            layout->m_keys.append(QCborValue(name));
            layout->m_names.append(std::move(name));
        }
        return layout;
    }
};

namespace {
thread_local LayoutCache layoutCache;
}

// Compares the number of keys and then the keys in turn. A QJsonObject keeps its keys sorted, so
// the order in which the server wrote them makes no difference.
bool Layout::matches(const QJsonObject &object) const
{
    if (object.size() != m_keys.size()) return false;
    const QCborMap map = QCborMap::fromJsonObject(object);
    auto it = map.cbegin();
    for (const QCborValue &key : m_keys) {
        if (it.key() != key) return false;
        ++it;
    }
    return true;
}

// Gives the layout for an object's keys, first from the remembered object, then from the kept
// layouts, and otherwise newly made. With remember set, the next call on the same object skips the
// key comparison.
std::shared_ptr<const Layout> Layout::of(const QJsonObject &object, bool remember)
{
    LayoutCache &cache = layoutCache;
    const QCborMap map = QCborMap::fromJsonObject(object);
    if (cache.rememberedLayout) {
        // The same container (iterators compare it): the same keys, as it is held unchanged.
        std::shared_ptr<const Layout> known;
        // The cache still holds the map at this point, so its container is alive and another
        // object cannot have taken its address.
        if (cache.remembered.cbegin() == map.cbegin()) known = std::move(cache.rememberedLayout);
        // Used up by one call, match or not. Letting go of the map also matters to the object's
        // owner: while it is shared, a change to the object would have to copy it.
        cache.remembered = QCborMap();
        cache.rememberedLayout.reset();
        if (known) {
            if (remember) {
                cache.remembered = map;
                cache.rememberedLayout = known;
            }
            return known;
        }
    }
    std::shared_ptr<const Layout> found;
    for (const std::shared_ptr<Layout> &layout : cache.layouts) {
        if (layout && layout->matches(object)) {
            found = layout;
            break;
        }
    }
    if (!found) {
        std::shared_ptr<Layout> layout = LayoutCache::fresh(map);
        cache.layouts[cache.next] = layout;
        // The slots are filled in a circle, so the ninth new layout replaces the first. A Record
        // that still uses the replaced one keeps it alive through its own shared pointer.
        cache.next = (cache.next + 1) % LayoutCache::kKept;
        found = std::move(layout);
    }
    if (remember) {
        cache.remembered = map;
        cache.rememberedLayout = found;
    }
    return found;
}

namespace {
// Scanned layouts, by their keys in the order they came.
struct ScannedLayouts
{
    static constexpr int kKept = 8;
    std::array<std::shared_ptr<const Layout>, kKept> layouts;
    int next = 0;
};
thread_local ScannedLayouts scannedLayouts;
// A named object because ofScanned() returns a reference; being null, it says that there is no
// layout for the keys.
const std::shared_ptr<const Layout> noLayout;
} // namespace

// Each name in keys, the last included, must end with a zero byte, as in id, zero, date, zero. The
// reference leads into a cache slot that a later call may refill, so a caller that keeps the
// layout has to copy the shared pointer.
const std::shared_ptr<const Layout> &Layout::ofScanned(const QByteArray &keys)
{
    ScannedLayouts &cache = scannedLayouts;
    for (const std::shared_ptr<const Layout> &layout : cache.layouts) {
        // Compared as raw bytes, so the same names in another order make another layout. They
        // must, since the positions differ.
        if (layout && layout->m_scannedKeys == keys) return layout;
    }
    auto layout = std::make_shared<Layout>();
    layout->m_scannedKeys = keys;
    QSet<QString> seen;
    for (qsizetype start = 0; start < keys.size();) {
        const qsizetype end = keys.indexOf('\0', start);
        QString name = QString::fromUtf8(keys.constData() + start, end - start);
        // With a repeated name there would be two positions, and a search by name finds the first
        // alone. Returning before a slot is taken leaves the cache as it was.
        if (seen.contains(name)) return noLayout;
        seen.insert(name);
        layout->m_names.append(std::move(name));
        start = end + 1;
    }
    std::shared_ptr<const Layout> &slot = cache.layouts[size_t(cache.next)];
    cache.next = (cache.next + 1) % ScannedLayouts::kKept;
    slot = std::move(layout);
    return slot;
}

// Works out where the n-th lookup of a record finds its keys and keeps the answer for later
// records of this layout. A spelling that is not in the layout gets -1: with the names date and
// id, the key "id" resolves to 1 and "type" to -1.
const Layout::Step &Layout::resolve(int n, const Keys &keys) const
{
    Step fresh;
    for (const char *key : keys) {
        const QLatin1StringView name(key);
        // An owned copy of the spelling, kept beside its position to tell which keys the step was
        // resolved for.
        fresh.keys[size_t(fresh.count)] = QByteArray(key);
        fresh.index[size_t(fresh.count)] = m_names.indexOf(name);
        ++fresh.count;
    }
    if (n < qsizetype(m_steps.size())) {
        // Replaces what was stored for this number, as when another reader with other keys uses
        // the same layout.
        m_steps[size_t(n)] = std::move(fresh);
    } else {
        m_steps.resize(size_t(n) + 1);
        m_steps[size_t(n)] = std::move(fresh);
    }
    return m_steps[size_t(n)];
}

// m_kept owns the layout, which the cache may drop while this record is in use; m_layout is the
// plain pointer used for lookups.
Record::Record(const QJsonObject &map) : m_map(map), m_kept(Layout::of(map)), m_layout(m_kept.get()) {}

Record::Record(const JsonScan::Objects &objects, qsizetype o)
{
    if (objects.scanned(o)) {
        // The address of objects is kept, not a copy, so objects must outlive the record. m_kept
        // stays empty, as the layout belongs to objects.
        m_scanned = &objects;
        m_object = o;
        m_layout = &objects.layout(o);
    } else {
        m_map = objects.parsed(o);
        m_kept = Layout::of(m_map);
        m_layout = m_kept.get();
    }
}

const QJsonObject &Record::object() const
{
    // A scanned object is parsed when it is first needed here, mostly to report a failure, and the
    // result is kept for later calls.
    if (m_scanned && m_map.isEmpty()) m_map = m_scanned->parsed(m_object);
    return m_map;
}

QJsonValue::Type Record::typeAt(qsizetype index) const
{
    // The index is a place in the layout. It suits m_map too, whose fields come in the same order
    // as the keys its layout was made from.
    return m_scanned ? m_scanned->field(m_object, index).type : m_map.constBegin()[index].type();
}

QString Record::textAt(qsizetype index) const
{
    return m_scanned ? m_scanned->text(m_scanned->field(m_object, index)) : m_map.constBegin()[index].toString();
}

QString Record::sharedTextAt(qsizetype index) const
{
    if (!m_scanned) return SharedTexts::share(m_map.constBegin()[index].toString());
    const JsonScan::Field &field = m_scanned->field(m_object, index);
    // Escaped bytes are not yet the text, so they are decoded first and shared as a QString. Other
    // texts are looked up by their bytes, and a text already held costs no new string.
    if (field.escaped) return SharedTexts::share(m_scanned->text(field));
    return SharedTexts::shareUtf8(m_scanned->bytes(field));
}

double Record::numberAt(qsizetype index) const
{
    return m_scanned ? m_scanned->field(m_object, index).number : m_map.constBegin()[index].toDouble();
}

QJsonValue Record::valueAt(qsizetype index) const
{
    if (!m_scanned) return m_map.constBegin()[index];
    const JsonScan::Field &field = m_scanned->field(m_object, index);
    switch (field.type) {
    case QJsonValue::String: return m_scanned->text(field);
    case QJsonValue::Double:
        // Beyond 2^53 Qt keeps a whole number as the exact integer, which a double is not.
        if (std::fabs(field.number) < 9007199254740992.0) return field.number;
        break;
    case QJsonValue::Bool: return field.flag;
    case QJsonValue::Null: return QJsonValue(QJsonValue::Null);
    default: break;
    }
    // Lists, objects and numbers from 2^53 up are taken from the parsed object.
    return object().value(m_layout->names().at(index));
}

Record::Hit Record::find(const Keys &keys) const
{
    // The counter advances with each lookup, found or not, so the order of the reader calls picks
    // the step. Readers that ask in the same order for each record reuse the resolved positions.
    const Layout::Step &step = m_layout->step(m_step++, keys);
    for (int i = 0; i < step.count; ++i) {
        const qsizetype index = step.index[size_t(i)];
        if (index < 0) continue;
        const QJsonValue::Type type = typeAt(index);
        // Null is passed over as in the object's find(), and i records which spelling matched.
        if (type != QJsonValue::Null && type != QJsonValue::Undefined) return {index, type, i};
    }
    return {};
}

Found find(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return {QLatin1StringView(keys.first()), QJsonValue(QJsonValue::Undefined)};
    // The position of the hit among the spellings gives back the key that held the value.
    return {QLatin1StringView(*(keys.begin() + hit.key)), record.valueAt(hit.index)};
}

// Each reader of a Record answers the present value of the expected kind itself; anything
// else (a value of another kind) goes to the object's reader, so that the failure is the
// same one word for word.

QString text(const Record &record, const Keys &keys, const QString &fallback)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return fallback;
    // The value is present but not a text, so this call is made for its exception.
    if (hit.type != QJsonValue::String) return text(record.object(), keys, fallback);
    return record.textAt(hit.index);
}

std::optional<QString> optionalText(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return std::nullopt;
    if (hit.type != QJsonValue::String) return optionalText(record.object(), keys);
    return record.textAt(hit.index);
}

QString requiredText(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    // Absence goes to the object's reader as well, which words the missing-field message.
    if (!hit.present() || hit.type != QJsonValue::String) return requiredText(record.object(), keys);
    return record.textAt(hit.index);
}

QString sharedText(const Record &record, const Keys &keys, const QString &fallback)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return fallback;
    if (hit.type != QJsonValue::String) return sharedText(record.object(), keys, fallback);
    return record.sharedTextAt(hit.index);
}

std::optional<QString> optionalSharedText(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return std::nullopt;
    if (hit.type != QJsonValue::String) return optionalSharedText(record.object(), keys);
    return record.sharedTextAt(hit.index);
}

namespace {
// The whole number a Double holds, when it is one within the range of int.
std::optional<int> wholeInt(double number)
{
    // Fractions, infinities, NaN and values outside int give nothing here; the callers then let
    // the object's reader choose between "an integer" and "an integer within range".
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9007199254740992.0
        || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}
} // namespace

int integer(const Record &record, const Keys &keys, int fallback)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return fallback;
    if (hit.type == QJsonValue::Double) {
        if (const std::optional<int> whole = wholeInt(record.numberAt(hit.index))) return *whole;
    }
    // Reached for a present value that is no int, which the object's reader refuses.
    return integer(record.object(), keys, fallback);
}

std::optional<int> optionalInteger(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return std::nullopt;
    if (hit.type == QJsonValue::Double) {
        if (const std::optional<int> whole = wholeInt(record.numberAt(hit.index))) return *whole;
    }
    return optionalInteger(record.object(), keys);
}

double real(const Record &record, const Keys &keys, double fallback)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return fallback;
    if (hit.type != QJsonValue::Double) return real(record.object(), keys, fallback);
    return record.numberAt(hit.index);
}

std::optional<double> optionalReal(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (!hit.present()) return std::nullopt;
    if (hit.type != QJsonValue::Double) return optionalReal(record.object(), keys);
    return record.numberAt(hit.index);
}

bool flag(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    // No turn to the object's reader: another kind is simply false, as for a plain object.
    return hit.type == QJsonValue::Double && record.numberAt(hit.index) == 1.0;
}

QDateTime requiredDateTime(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (hit.type == QJsonValue::String) {
        const std::optional<QDateTime> parsed = parseIsoDateTime(record.textAt(hit.index));
        if (parsed) return *parsed;
    }
    // Reached when the field is absent, of another kind or not a date-time; the object's reader
    // repeats the steps and throws the matching message.
    return requiredDateTime(record.object(), keys);
}

QString requiredSharedText(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    // The unshared reader is enough, as this path is there to fail.
    if (!hit.present() || hit.type != QJsonValue::String) return requiredText(record.object(), keys);
    return record.sharedTextAt(hit.index);
}

void checkRequiredText(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    // When the field fits, no text is built, which makes this cheaper than requiredText() for a
    // value nobody keeps.
    if (!hit.present() || hit.type != QJsonValue::String) requiredText(record.object(), keys);
}

void checkTextIfPresent(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (hit.present() && hit.type != QJsonValue::String) checkTextIfPresent(record.object(), keys);
}

void checkNumberIfPresent(const Record &record, const Keys &keys)
{
    const Record::Hit hit = record.find(keys);
    if (hit.present() && hit.type != QJsonValue::Double) checkNumberIfPresent(record.object(), keys);
}

} // namespace JsonRead
