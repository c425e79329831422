#pragma once
// Reading records out of the server's answers: a list from a parsed array or from its text
// scanned a few thousand elements at a time (readInPieces), on a pool of reading threads
// (listReaders), and a list read while it arrives (fetchList, over a ListStream). Also the
// small readers the resource operations share (objectsOf, intField).
#include "models/app_exception.h"
#include "models/json_read.h"
#include "models/json_scan.h"
#include "platform/large_blocks.h"
#include "services/api_transport.h"
#include "services/list_stream.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

class ListReaders
{
public:
    ListReaders() = delete;

    // Builds one record per element of a JSON array by T::fromMap; an element that is not an
    // object (or that the reader refuses) fails the whole list.
    template <typename T>
    static QList<T> readList(const QJsonArray &array);
    // The same from scanned elements (T::fromRecord; an element Qt parsed goes by T::fromMap).
    template <typename T>
    static QList<T> readScannedList(const JsonScan::Objects &objects);
    // The reader of a list of T for readInPieces: of a parsed array, or of scanned elements.
    template <typename T>
    struct ListReader
    {
        QList<T> operator()(const QJsonArray &array) const { return readList<T>(array); }
        QList<T> operator()(const JsonScan::Objects &objects) const { return readScannedList<T>(objects); }
    };
    // Runs `work` on the list readers (listReaders) and resumes here, on the awaiting thread,
    // with its result or its failure: a long list is decoded while the interface and the other
    // answers go on. `work` must touch nothing of the awaiting thread's objects.
    template <typename T>
    static QCoro::Task<T> inBackground(std::function<T()> work);
    // The threads that read lists into records. There are two sets, which take turns from one
    // full load to the next (turnListReaders). glibc gives each thread a heap of its own, so a
    // load's records lie in its own set's heaps; once the next load has replaced every list,
    // the other set's heaps are wholly free and the trim hands them back. With one set, the
    // records of each load went into the gaps left by the one before, and the process grew a
    // little with every reload.
    static QThreadPool *listReaders();
    // Lists read from now on go to the other set of threads.
    static void turnListReaders();
    // Once, as the login goes out: readies the threads of the set the first full load turns to
    // in the background, their heaps' room for the records faulted while the server checks the
    // password (prepareReadingThread, the room touched). The room is sized from the long lists
    // read at the last start (readingRoom); a small office, or a first start, gets none.
    static void prepareForFirstLoad();
    // Each reading thread's room: its share of the records of the long lists last read (a
    // full load's records take about 5/4 of their answers' bytes), at most kShareOfFullLoad;
    // none under kLeastRoom, nor before a login. Where the last start left nothing to size it
    // by (a first start), kShareOfFullLoad once one answer has brought kLearnedRoomFrom: the
    // threads that read after that make their room then, untouched.
    static std::size_t readingRoom();
    // That room for long lists of `bytes` in all.
    static std::size_t readingRoomFor(qsizetype bytes);
    // A full load at scale 1 holds some 190 MB of records, read by four threads at once.
    static constexpr std::size_t kShareOfFullLoad = 60 * 1024 * 1024;
    // Below it the room saved a few hundred page faults and cost its whole size at the peak.
    static constexpr std::size_t kLeastRoom = 16 * 1024 * 1024;
    // One answer this long makes a large office of a first start: the longest list of a tenth
    // of the reference office is some 6 MB, of a quarter some 16 MB.
    static constexpr qsizetype kLearnedRoomFrom = 16 * 1024 * 1024;
    // The answers from this size on are kept from one start to the next (Preferences), by path.
    static constexpr qsizetype kLongListBytes = 1024 * 1024;
    // The answer's array (ApiResponse::array); its bytes are let go at once, so that a long
    // list's bytes are not held while its records are built.
    static QJsonArray takeArray(ApiResponse &response);
    // Pool threads that help this one read a list's pieces (each keeps its own copy of the
    // list's repeated texts, so not many).
    static constexpr int kListReadHelpers = 3;
    // Pieces are of up to pieceBytes of the answer (one element at least), by default small
    // enough that their text and parsed form stay in the heap and the caches.
    static constexpr qsizetype kListPieceBytes = ListStream::kListPieceBytes;
    // reader(takeArray(response)), a piece at a time: a few thousand elements are handed to
    // `reader` at once, so the parsed form of a whole long list (about three times its bytes)
    // is never held beside the records. A reader that also takes JsonScan::Objects (such as
    // ListReader) gets each piece scanned from the bytes; any other gets it parsed, as a
    // QJsonArray. The pieces are read on this thread and on up to `helpers` idle threads of
    // the pool, and joined in order.
    // An answer that cannot be read so (not an array, not JSON, an element the reader
    // refuses) is read whole instead, so it fails exactly as reader(takeArray(response))
    // does. The bytes go once the list is read. Pieces are of up to pieceBytes of the answer
    // (one element at least).
    template <typename T, typename Reader>
    static QList<T> readInPieces(ApiResponse &response, Reader reader, qsizetype pieceBytes = kListPieceBytes,
                                 int helpers = kListReadHelpers);
    // A run of elements of an answer's array (ListPiece), and the elements in one at most.
    using Piece = ListPiece;
    static constexpr qsizetype kListPieceElements = ListStream::kListPieceElements;
    // The answer's array cut into pieces; none when it is not a UTF-8 JSON array by the
    // look of it (then it is read whole). The pieces' bytes are not yet checked to be UTF-8.
    static std::optional<QList<Piece>> piecesOf(const ApiResponse &response, qsizetype pieceBytes);
    // Whether a piece's bytes are UTF-8 text (an answer with a piece that is not is read whole,
    // which fails as the whole answer's text check does).
    static bool pieceIsUtf8(QByteArrayView bytes, const Piece &piece);
    // One piece's elements; none when they are not JSON or not as many as the cut found.
    // `scratch` is reused from piece to piece.
    static std::optional<QJsonArray> parsePiece(QByteArrayView bytes, const Piece &piece, QByteArray &scratch);
    // The records of one piece of `bytes`, as readInPieces reads each; none when the piece
    // cannot be read so (then the list is read whole). `scratch` and `scanned` are reused from
    // piece to piece.
    template <typename T, typename Reader>
    static std::optional<QList<T>> readPiece(const Reader &reader, QByteArrayView bytes, const Piece &piece,
                                             QByteArray &scratch, JsonScan::Objects &scanned);

    // ---- lists read while they arrive ----
    // A GET of a list whose records are read while its bytes arrive: the answer is cut into
    // pieces of whole elements as they come, each piece read on the pool as readInPieces reads
    // one and its bytes let go once read. So the list is read soon after its last byte, and
    // its whole answer is never held. The records, and the failures, are those of send() then
    // readInPieces(response, reader): an answer that turns out not to be readable so once
    // some of its pieces are gone is asked for once more and read by readInPieces.
    template <typename T, typename Reader = ListReader<T>>
    static QCoro::Task<QList<T>> fetchList(ApiRequest request, Reader reader = {});
    // fetchList of a list the caller holds with `held`: asked for with it while it is of this
    // session, and no records when the server answers that the list is unchanged (then
    // nothing is read and `held` comes back). Else the records and the answer's validator.
    template <typename T, typename Reader = ListReader<T>>
    static QCoro::Task<ListAnswer<T>> fetchListIf(ApiRequest request, ListValidator held, Reader reader = {});
    template <typename T, typename Reader>
    class StreamedRead;
    // What a thread reads pieces with, kept from run to run: the texts it shares, and the
    // blocks of the scan (made anew for each run, they left gaps between the records).
    struct Reading
    {
        JsonRead::SharedTexts texts{JsonRead::SharedTexts::Detached{}};
        JsonScan::Objects scanned;
        QByteArray scratch;
    };
    // The Readings of the lists read at the same time, which they share: a full load's lists
    // share their texts (the book names of the sales lines and of the purchase lines are one
    // text each) and the scan's blocks, instead of each list making its own on every thread.
    // Gone once no list holds them, their texts with them. While they are, the reading threads'
    // heaps take huge pages (LargeBlocks::HugeHeaps).
    class Readings
    {
    public:
        // Those of the lists being read now, or new ones.
        static std::shared_ptr<Readings> shared();
        // One not in use, or a new one.
        std::unique_ptr<Reading> take();
        void giveBack(std::unique_ptr<Reading> reading);

    private:
        std::mutex m_mutex;
        std::vector<std::unique_ptr<Reading>> m_spare;
        // Let go first: the Readings' blocks, freed after it, hand back their heaps' tops.
        LargeBlocks::HugeHeaps m_hugeHeaps;
    };
    // The length of the list last read whole through fetchList from `path`, 0 when none was:
    // the next read of it makes room for that many records at once. Its answer's bytes size the
    // reading threads' room at the next start (readingRoom).
    static qsizetype listLength(const QString &path);
    static void noteListLength(const QString &path, qsizetype length, qsizetype bytes);
    // Runs `work` on this thread and on up to `helpers` idle threads of the pool at once, and
    // returns when all have returned. No thread waits for a busy pool.
    static void runOnIdleThreads(const std::function<void()> &work, int helpers);
    // Room for `count` records (and space for `capacity` in all), backed by huge pages where
    // the system has them (LargeBlocks).
    template <typename T>
    static QList<T> recordsOf(qsizetype count, qsizetype capacity = 0);
    static void adviseHugePagesOfBlock(const void *start, std::size_t bytes); // LargeBlocks::adviseHugePagesOfBlock
    // Readies the calling thread of the pool for the records it reads: its heap made room for
    // its share of a full load at once (LargeBlocks::prepareThreadHeap).
    static void prepareReadingThread();
    // A first start's room, learned as an answer passes kLearnedRoomFrom (readingRoom).
    static void learnReadingRoom();
    // The objects of a JSON array; throws FormatException when an element is not an object.
    static QList<QJsonObject> objectsOf(const QJsonArray &array);
    // The integer under key; throws FormatException when it is absent or not an integer.
    static int intField(const QJsonObject &object, const QString &key);

    static void throwIfNotObject(const QJsonValue &value, int index);
};

// The records of a list's pieces, read on the pool as they are handed in, by up to `threads`
// at once; each run of pieces a thread reads shares equal texts with the runs read before it
// with the same Reading, of this list or of another read meanwhile. Each piece's records join
// the list as soon as those before them have, so that a piece's own list is freed at once and
// its block used again by the next.
template <typename T, typename Reader>
class ListReaders::StreamedRead : public std::enable_shared_from_this<StreamedRead<T, Reader>>
{
public:
    // `read` is told the size of each piece handed in once it is read or dropped; `expected`
    // records (the length of the list read last time) are given room at once.
    StreamedRead(Reader reader, int threads, std::function<void(qsizetype)> read, qsizetype expected = 0)
        : m_reader(std::move(reader)), m_threads(threads), m_read(std::move(read)), m_expected(expected)
    {
        m_done.start();
    }

    void add(ArrivedPiece piece)
    {
        const std::lock_guard lock(m_mutex);
        m_elementBytes += piece.piece.end - piece.piece.begin;
        if (!m_roomLearned && m_elementBytes >= kLearnedRoomFrom) {
            m_roomLearned = true;
            learnReadingRoom();
        }
        m_queue.push_back(Queued{std::move(piece), m_added++});
        if (m_running < m_threads) {
            ++m_running;
            listReaders()->start([self = this->shared_from_this()] { self->drain(); });
        }
    }
    // No more pieces; `intact`: they were the whole answer.
    void end(bool intact)
    {
        const std::lock_guard lock(m_mutex);
        if (!intact) m_failed = true;
        m_ended = true;
        finishIfDone();
    }
    // Once ended and every piece handed in is read (or dropped after a failure).
    QFuture<void> finished() { return m_done.future(); }
    bool failed() const { return m_failed; }
    // The records in order, once finished without a failure.
    QList<T> take()
    {
        giveBack(std::exchange(m_kept, std::nullopt));
        return std::move(m_records);
    }
    // The bytes of the elements handed in, and of what stands between them.
    qsizetype elementBytes()
    {
        const std::lock_guard lock(m_mutex);
        return m_elementBytes;
    }
    // Whether the bytes of every piece are kept (an answer of up to kKeptAtMost), once finished.
    bool kept() const { return m_kept.has_value(); }
    // Those bytes, in order, as they arrived (those after the last piece excepted).
    QByteArray keptBytes() const
    {
        QByteArray bytes;
        for (const auto &[index, piece] : *m_kept)
            bytes.append(piece.bytes.constData(), piece.piece.end);
        return bytes;
    }

private:
    struct Queued
    {
        ArrivedPiece piece;
        qsizetype index = 0;
    };

    void drain()
    {
        prepareReadingThread();
        std::unique_ptr<Reading> reading = m_readings->take();
        const JsonRead::SharedTexts::Use use(reading->texts);
        for (int done = 0;; ++done) {
            Queued next;
            {
                const std::lock_guard lock(m_mutex);
                if (m_queue.empty() || done == kPiecesAtOnce) {
                    // Given back under the lock that add() tests, so that no piece is left unread.
                    m_readings->giveBack(std::move(reading));
                    if (!m_queue.empty()) {
                        // Behind the other lists' work on the pool, so that a long list that keeps
                        // coming does not hold every thread until its last piece.
                        listReaders()->start([self = this->shared_from_this()] { self->drain(); });
                        return;
                    }
                    --m_running;
                    finishIfDone();
                    return;
                }
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            const qsizetype bytes = next.piece.bytes.size();
            if (!m_failed) {
                try {
                    std::optional<QList<T>> part =
                        readPiece<T>(m_reader, next.piece.bytes, next.piece.piece, reading->scratch, reading->scanned);
                    if (part)
                        join(next.index, std::move(*part));
                    else
                        m_failed = true;
                } catch (...) {
                    // Read whole, which names the failure as the whole answer does.
                    m_failed = true;
                }
            }
            keep(next.index, std::move(next.piece));
            m_read(bytes);
        }
    }
    // A piece's bytes stay until the list is read: an answer that proves unreadable so is read
    // whole from them.
    void keep(qsizetype index, ArrivedPiece piece)
    {
        std::optional<std::map<qsizetype, ArrivedPiece>> dropped;
        {
            const std::lock_guard lock(m_joinMutex);
            if (m_kept) {
                m_keptBytes += piece.bytes.size();
                if (m_keptBytes <= kKeptAtMost) {
                    m_kept->emplace(index, std::move(piece));
                    return;
                }
                // A long answer's bytes go as they are read: held whole, they raised the peak.
                dropped = std::exchange(m_kept, std::nullopt);
            }
        }
        ListStream::pieceBlockRead(std::move(piece.bytes));
        giveBack(std::move(dropped));
    }
    // The blocks of pieces no longer kept, for the pieces still to come.
    static void giveBack(std::optional<std::map<qsizetype, ArrivedPiece>> pieces)
    {
        if (!pieces) return;
        for (auto &[index, piece] : *pieces)
            ListStream::pieceBlockRead(std::move(piece.bytes));
    }
    // Puts the piece's records in place, with those of the pieces after it that wait for it.
    void join(qsizetype index, QList<T> part)
    {
        const std::lock_guard lock(m_joinMutex);
        m_waiting.emplace(index, std::move(part));
        for (auto first = m_waiting.begin(); first != m_waiting.end() && first->first == m_joined;
             first = m_waiting.erase(first), ++m_joined) {
            const qsizetype held = m_records.size();
            const qsizetype needed = held + first->second.size();
            if (needed > m_records.capacity()) {
                // Room for the length read last time and a little more at first, else grown
                // eightfold: each step is a fresh block that the records move into, and by
                // doubling the blocks before the last held as many records again as the list
                // (50,000 invoices took 32 MB of them at a first load). Blocks of 1 MB and more
                // are mapped apart from the heap (and go back to the system once left), advised
                // before the records move in; their pages never reached cost nothing.
                const qsizetype room = m_records.capacity() == 0 ? m_expected + m_expected / 64 : 0;
                QList<T> grown = recordsOf<T>(0, std::max({needed, room, kGrowth * m_records.capacity()}));
                std::move(m_records.begin(), m_records.end(), std::back_inserter(grown));
                m_records = std::move(grown);
            }
            std::move(first->second.begin(), first->second.end(), std::back_inserter(m_records));
        }
    }
    void finishIfDone()
    {
        if (m_ended && m_running == 0 && m_queue.empty() && !m_finished) {
            m_finished = true;
            // The growth's spare room, in memory already where it lies in a heap made ready
            // ahead of the load.
            {
                const std::lock_guard lock(m_joinMutex);
                // Made by recordsOf and appended to only, the records start where their block
                // does: the room after them is capacity() less size().
                LargeBlocks::releaseUnused(m_records.constData() + m_records.size(),
                                           std::size_t(m_records.capacity() - m_records.size()) * sizeof(T));
            }
            // Let go before the list is put in place: once no other list is read, their blocks
            // are gone before the trim after the load.
            m_readings.reset();
            // Not counted once the awaiting side may go on, though the last reading thread
            // still holds this object for a moment.
            m_underWay.reset();
            m_done.finish();
        }
    }

    // Pieces a thread reads before it lets the pool's other work in.
    static constexpr int kPiecesAtOnce = 2;
    static constexpr qsizetype kGrowth = 8;
    // Counts while a piece may still be read.
    std::optional<ApiTransport::UnderWay> m_underWay{std::in_place};
    const Reader m_reader;
    const int m_threads;
    const std::function<void(qsizetype)> m_read;
    const qsizetype m_expected;
    std::mutex m_mutex;
    std::deque<Queued> m_queue;
    qsizetype m_added = 0;
    qsizetype m_elementBytes = 0;
    bool m_roomLearned = false;
    std::shared_ptr<Readings> m_readings = Readings::shared();
    int m_running = 0;
    bool m_ended = false;
    bool m_finished = false;
    std::atomic<bool> m_failed{false};
    std::mutex m_joinMutex;
    std::map<qsizetype, QList<T>> m_waiting; // read before a piece ahead of them
    // Bytes of pieces read that are kept at most; past them all go.
    static constexpr qsizetype kKeptAtMost = 4 * 1024 * 1024;
    std::optional<std::map<qsizetype, ArrivedPiece>> m_kept{std::in_place};
    qsizetype m_keptBytes = 0;
    qsizetype m_joined = 0;
    QList<T> m_records;
    QPromise<void> m_done;
};

template <typename T>
QList<T> ListReaders::readList(const QJsonArray &array)
{
    const JsonRead::SharedTexts sharedTexts;
    QList<T> result;
    result.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        throwIfNotObject(array.at(i), i);
        result.append(T::fromMap(array.at(i).toObject()));
    }
    return result;
}

template <typename T>
QCoro::Task<T> ListReaders::inBackground(std::function<T()> work)
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    // Between a chain's requests the decode is what is under way.
    const ApiTransport::UnderWay underWay;
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // The work is moved, not copied, so that what it holds (an answer's bytes) goes as soon
    // as it lets go of it.
    listReaders()->start([work = std::move(work), outcome, promise]() {
        prepareReadingThread();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
        promise->finish();
    });
    co_await done;
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    co_return std::move(*outcome->value);
}

template <typename T>
QList<T> ListReaders::readScannedList(const JsonScan::Objects &objects)
{
    const JsonRead::SharedTexts sharedTexts;
    QList<T> result;
    result.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        result.append(T::fromRecord(JsonRead::Record(objects, objects.element(i))));
    return result;
}

template <typename T, typename Reader>
QList<T> ListReaders::readInPieces(ApiResponse &response, Reader reader, qsizetype pieceBytes, int helpers)
{
    // One scope over the whole list on this thread (the reader's own nest in it), for the
    // pieces read here and for the whole read below.
    const JsonRead::SharedTexts sharedTexts;
    if (const std::optional<QList<Piece>> pieces = piecesOf(response, pieceBytes)) {
        const ApiResponse &bytes = response;
        // The records are moved straight to their place in the list, each piece's as soon as
        // it is read: a list of the pieces' lists joined at the end held every record's
        // place twice (17 MB more for 50,000 invoices).
        QList<qsizetype> offsets;
        offsets.reserve(pieces->size());
        qsizetype total = 0;
        for (const Piece &piece : *pieces) {
            offsets.append(total);
            total += piece.count;
        }
        QList<T> records = recordsOf<T>(total);
        T *const places = records.data();
        std::atomic<qsizetype> next{0};
        std::atomic<bool> failed{false};
        const std::function<void()> work = [&bytes, &pieces, &offsets, places, &next, &failed, &reader] {
            // Each thread shares equal texts across all the pieces it reads.
            const JsonRead::SharedTexts threadTexts;
            QByteArray scratch;
            JsonScan::Objects scanned;
            for (qsizetype i = next++; i < pieces->size() && !failed; i = next++) {
                try {
                    std::optional<QList<T>> part = readPiece<T>(reader, bytes.bytes, pieces->at(i), scratch, scanned);
                    if (!part) {
                        failed = true;
                        break;
                    }
                    std::move(part->begin(), part->end(), places + offsets.at(i));
                } catch (...) {
                    // Read whole below, which names the element by its place in the list.
                    failed = true;
                }
            }
        };
        runOnIdleThreads(work, helpers);
        if (!failed) {
            response.bytes = QByteArray();
            return records;
        }
    }
    return reader(takeArray(response));
}

template <typename T, typename Reader>
std::optional<QList<T>> ListReaders::readPiece(const Reader &reader, QByteArrayView bytes, const Piece &piece,
                                               QByteArray &scratch, JsonScan::Objects &scanned)
{
    if (!pieceIsUtf8(bytes, piece)) return std::nullopt;
    QList<T> part;
    if constexpr (std::is_invocable_v<const Reader &, const JsonScan::Objects &>) {
        if (!scanned.scan(bytes, piece.begin, piece.end, piece.count)) return std::nullopt;
        part = reader(scanned);
    } else {
        const std::optional<QJsonArray> array = parsePiece(bytes, piece, scratch);
        if (!array) return std::nullopt;
        part = reader(*array);
    }
    // A reader gives one record per element; one that does not is read whole.
    if (part.size() != piece.count) return std::nullopt;
    return part;
}

template <typename T, typename Reader>
QCoro::Task<QList<T>> ListReaders::fetchList(ApiRequest request, Reader reader)
{
    ListAnswer<T> answer = co_await fetchListIf<T>(std::move(request), ListValidator{}, std::move(reader));
    // Asked for without a validator: a "not modified" is refused as any other status.
    co_return std::move(*answer.records);
}

template <typename T, typename Reader>
QCoro::Task<ListAnswer<T>> ListReaders::fetchListIf(ApiRequest request, ListValidator held, Reader reader)
{
    if (held.usable()) request.ifNoneMatch(held.tag);
    // The stream outlives every piece's read: the read is awaited before the stream goes.
    std::unique_ptr<ListStream> stream;
    const QString path = request.path();
    auto read = std::make_shared<StreamedRead<T, Reader>>(
        reader, kListReadHelpers + 1, [&stream](qsizetype bytes) { stream->pieceRead(bytes); }, listLength(path));
    stream = std::make_unique<ListStream>(kListPieceBytes, [read](ArrivedPiece piece) { read->add(std::move(piece)); });
    ListStream *const streamed = stream.get();
    ApiResponse response;
    std::exception_ptr failure;
    try {
        response = co_await ApiTransport::send(request, streamed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        read->end(false);
        co_await read->finished();
        std::rethrow_exception(failure);
    }
    if (response.status == 304) {
        read->end(true);
        co_await read->finished();
        co_return ListAnswer<T>{std::nullopt, std::move(held)};
    }
    ListValidator validator = ListValidator::of(response);
    if (stream->streamed()) {
        read->end(stream->intact());
        co_await read->finished();
        if (!read->failed()) {
            QList<T> records = read->take();
            noteListLength(path, records.size(), read->elementBytes());
            co_return ListAnswer<T>{std::move(records), std::move(validator)};
        }
        // Read whole, so that it fails as any answer does: from the bytes kept, or, when a long
        // answer's were let go, from the answer asked for again.
        if (read->kept())
            response.bytes = read->keptBytes() + stream->rest();
        else {
            // Asked for whole: its validator then goes with what this answer holds.
            request.ifNoneMatch(QByteArray());
            response = co_await ApiTransport::send(std::move(request));
            validator = ListValidator::of(response);
        }
    }
    std::function<QList<T>()> decode = [response = std::move(response), reader]() mutable {
        return readInPieces<T>(response, reader);
    };
    QList<T> records = co_await inBackground(std::move(decode));
    co_return ListAnswer<T>{std::move(records), std::move(validator)};
}

template <typename T>
QList<T> ListReaders::recordsOf(qsizetype count, qsizetype capacity)
{
    QList<T> records;
    records.reserve(qMax(count, capacity));
    adviseHugePagesOfBlock(records.constData(), std::size_t(records.capacity()) * sizeof(T));
    records.resize(count);
    return records;
}
