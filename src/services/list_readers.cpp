#include "services/list_readers.h"

#include "platform/large_blocks.h"
#include "platform/preferences.h"
#include "services/api_transport.h"

#include <QHash>
#include <QJsonDocument>
#include <QSemaphore>
#include <QStringConverter>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

void ListReaders::throwIfNotObject(const QJsonValue &value, int index)
{
    if (!value.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object at position %1 of the list, got %2")
                                  .arg(index)
                                  .arg(ApiTransport::kindOfJson(value)));
}

QJsonArray ListReaders::takeArray(ApiResponse &response)
{
    QJsonArray array = response.array();
    response.bytes = QByteArray();
    return array;
}

std::optional<QList<ListReaders::Piece>> ListReaders::piecesOf(const ApiResponse &response, qsizetype pieceBytes)
{
    // Only where json() would parse the bytes as they came.
    const QByteArray &bytes = response.bytes;
    const QByteArray charset = ApiTransport::charsetOf(response.contentType);
    // The text is checked to be UTF-8 a piece at a time, by the threads that read the pieces
    // (pieceIsUtf8): only blanks, commas and brackets stand between them.
    if (QStringConverter::encodingForName(charset.constData()) != QStringConverter::Utf8
        || bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    // Found as the answer arrived, unless these are other bytes.
    const bool found =
        response.elements && response.elements->in == bytes.constData() && response.elements->size == bytes.size();
    const std::optional<QList<JsonElements::Range>> elements =
        found ? std::optional(response.elements->ranges) : JsonElements::split(bytes);
    if (!elements) return std::nullopt;
    QList<Piece> pieces;
    const qsizetype total = elements->size();
    for (qsizetype first = 0; first < total;) {
        const qsizetype begin = elements->at(first).begin;
        qsizetype last = first + 1;
        while (last < total && last - first < kListPieceElements && elements->at(last).end - begin <= pieceBytes)
            ++last;
        pieces.append(Piece{begin, elements->at(last - 1).end, last - first});
        first = last;
    }
    return pieces;
}

bool ListReaders::pieceIsUtf8(QByteArrayView bytes, const Piece &piece)
{
    return bytes.sliced(piece.begin, piece.end - piece.begin).isValidUtf8();
}

std::optional<QJsonArray> ListReaders::parsePiece(QByteArrayView bytes, const Piece &piece, QByteArray &scratch)
{
    // The elements with what stands between them, as one array: when every piece parses to
    // its number of elements, the whole answer is JSON and parses to them all.
    scratch.resize(0);
    scratch.reserve(piece.end - piece.begin + 2);
    scratch.append('[').append(bytes.data() + piece.begin, piece.end - piece.begin).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(scratch, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != piece.count)
        return std::nullopt;
    return document.array();
}

namespace {
struct ListReaderSets
{
    ListReaderSets()
    {
        for (QThreadPool &pool : pools) {
            pool.setMaxThreadCount(qMax(QThread::idealThreadCount(), ListReaders::kListReadHelpers + 1));
            // A thread that ends hands its heap on to the next thread that starts, whatever
            // that thread keeps there.
            pool.setExpiryTimeout(-1);
        }
    }
    std::array<QThreadPool, 2> pools;
    std::atomic<int> current{0};
};

ListReaderSets &listReaderSets()
{
    static ListReaderSets sets;
    return sets;
}
} // namespace

namespace {
struct ListLengths
{
    // Lists are few; paths with ids in them (a ledger's statement) are let go past this.
    static constexpr qsizetype kAtMost = 64;
    std::mutex mutex;
    QHash<QString, qsizetype> lengths;
};

// The long lists' answer sizes, by path, as the preferences keep them: "bytes path" each.
const QString kLongListsKey = QStringLiteral("long_list_bytes");
constexpr qsizetype kLongListsKept = 16;

QHash<QString, qsizetype> keptLongLists()
{
    QHash<QString, qsizetype> kept;
    try {
        for (const QString &entry : Preferences::instance().getStringList(kLongListsKey).value_or(QStringList())) {
            bool ok = false;
            const qsizetype bytes = entry.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
            if (ok && bytes > 0) kept.insert(entry.section(QLatin1Char(' '), 1), bytes);
        }
    } catch (...) {
        // Unreadable preferences: no room, as on a first start.
    }
    return kept;
}

// Read at the login, on the awaiting thread; the reading threads only read the figure.
std::atomic<std::size_t> readingRoomBytes{0};

ListLengths &listLengths()
{
    static ListLengths lengths;
    return lengths;
}
} // namespace

qsizetype ListReaders::listLength(const QString &path)
{
    ListLengths &known = listLengths();
    const std::lock_guard lock(known.mutex);
    return known.lengths.value(path, 0);
}

void ListReaders::noteListLength(const QString &path, qsizetype length, qsizetype bytes)
{
    {
        ListLengths &known = listLengths();
        const std::lock_guard lock(known.mutex);
        if (known.lengths.size() >= ListLengths::kAtMost && !known.lengths.contains(path)) known.lengths.clear();
        known.lengths.insert(path, length);
    }
    // A long list's size is written when it is new or has moved by an eighth: a few writes
    // on an office's first start, seldom one after.
    QHash<QString, qsizetype> kept = keptLongLists();
    const qsizetype before = kept.value(path, 0);
    if (bytes < kLongListBytes && before == 0) return;
    if (before > 0 && std::abs(bytes - before) * 8 < before) return;
    if (bytes < kLongListBytes)
        kept.remove(path);
    else if (kept.size() < kLongListsKept || kept.contains(path))
        kept.insert(path, bytes);
    QStringList entries;
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        entries << QString::number(it.value()) + QLatin1Char(' ') + it.key();
    entries.sort();
    try {
        Preferences::instance().setStringList(kLongListsKey, entries);
    } catch (...) {
        // Not kept: the next start makes no room, as a first start does.
    }
}

std::size_t ListReaders::readingRoom()
{
    return readingRoomBytes.load();
}

std::size_t ListReaders::readingRoomFor(qsizetype bytes)
{
    const std::size_t share =
        std::min(std::size_t(std::max<qsizetype>(bytes, 0)) / 4 * 5 / (kListReadHelpers + 1), kShareOfFullLoad);
    return share < kLeastRoom ? 0 : share;
}

QThreadPool *ListReaders::listReaders()
{
    ListReaderSets &sets = listReaderSets();
    return &sets.pools[size_t(sets.current.load())];
}

void ListReaders::turnListReaders()
{
    ListReaderSets &sets = listReaderSets();
    sets.current.store(1 - sets.current.load());
}

void ListReaders::runOnIdleThreads(const std::function<void()> &work, int helpers)
{
    QThreadPool *pool = listReaders();
    QSemaphore finished;
    int started = 0;
    while (started < helpers && pool->tryStart([&work, &finished] {
        prepareReadingThread();
        work();
        finished.release();
    }))
        ++started;
    work();
    finished.acquire(started);
}

QList<QJsonObject> ListReaders::objectsOf(const QJsonArray &array)
{
    QList<QJsonObject> result;
    result.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        throwIfNotObject(array.at(i), i);
        result.append(array.at(i).toObject());
    }
    return result;
}

void ListReaders::adviseHugePagesOfBlock(const void *start, std::size_t bytes)
{
    LargeBlocks::adviseHugePagesOfBlock(start, bytes);
}

std::shared_ptr<ListReaders::Readings> ListReaders::Readings::shared()
{
    static std::mutex mutex;
    static std::weak_ptr<Readings> current;
    const std::lock_guard lock(mutex);
    std::shared_ptr<Readings> readings = current.lock();
    if (!readings) {
        readings = std::make_shared<Readings>();
        current = readings;
    }
    return readings;
}

std::unique_ptr<ListReaders::Reading> ListReaders::Readings::take()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            std::unique_ptr<Reading> reading = std::move(m_spare.back());
            m_spare.pop_back();
            return reading;
        }
    }
    return std::make_unique<Reading>();
}

void ListReaders::Readings::giveBack(std::unique_ptr<Reading> reading)
{
    const std::lock_guard lock(m_mutex);
    m_spare.push_back(std::move(reading));
}

void ListReaders::learnReadingRoom()
{
    // A room sized at the login (or learned before) stays as it is.
    std::size_t none = 0;
    readingRoomBytes.compare_exchange_strong(none, kShareOfFullLoad);
}

void ListReaders::prepareReadingThread()
{
    if (const std::size_t room = readingRoom()) LargeBlocks::prepareThreadHeap(room);
}

void ListReaders::prepareForFirstLoad()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qsizetype bytes = 0;
        for (const qsizetype listBytes : keptLongLists())
            bytes += listBytes;
        const std::size_t share = readingRoomFor(bytes);
        if (share == 0) return;
        readingRoomBytes = share;
        ListReaderSets &sets = listReaderSets();
        // The set's threads are not started yet: each task gets a new one. (One that ran on a
        // thread already prepared leaves the thread as it was.)
        QThreadPool &pool = sets.pools[size_t(1 - sets.current.load())];
        for (int i = 0; i <= kListReadHelpers; ++i)
            pool.start([] {
                const LargeBlocks::HugeHeaps hugePages;
                LargeBlocks::prepareThreadHeap(readingRoom(), LargeBlocks::Room::Touched);
            });
    });
}

int ListReaders::intField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        throw FormatException(
            QStringLiteral("Expected an integer under \"%1\", got %2").arg(key, ApiTransport::kindOfJson(value)));
    return int(number);
}
