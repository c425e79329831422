#pragma once
// Core of the REST client: process-wide state, addresses, headers, the shared request
// path and the key normalisation. The resource operations live in ApiService
// (services/api_service.h), which derives from this class so that every static member is
// reachable as ApiService::name.
//
// Writing a resource operation
// ----------------------------
// Every operation is one ApiRequest handed to ApiClient::send(), then a decode of the answer:
//
//   QCoro::Task<QList<PublishingBook>> ApiService::getBooks()
//   {
//       const ApiResponse r = co_await send(ApiRequest::get("/books").failure("Failed to load books"));
//       co_return readList<PublishingBook>(r.array());
//   }
//
//   QCoro::Task<void> ApiService::deleteSalesReturn(QString id)
//   {
//       co_await send(ApiRequest::del("/sales-returns/" + pathSegment(id))
//                         .failure("Failed to delete sales return", FailureText::MessageBody));
//   }
//
//   co_await send(ApiRequest::post("/books").body(book.toJson()).accept(201).failure("Failed to add book"));
//   co_await send(ApiRequest::post("/backup/restore-db-file").rawBody(bytes).failure("..."));
//   co_await send(ApiRequest::get("/quotations/next-number").deadline(10000).failure("..."));
//   co_await send(ApiRequest::put("/settings").body(map).acceptAny());   // status not examined
//
// - The path is relative to baseUrl() and begins with "/". Every id or name that comes from
//   data goes through pathSegment() (it percent-encodes "/", "?", "#", blanks, Arabic);
//   a path with a "." or ".." segment is refused by send() with the failure() message.
// - Defaults: header set HeaderSet::Standard (headers()), accepted status 200 only, no body,
//   no deadline. rawBody() switches to HeaderSet::OctetStream.
// - A status outside accept() throws ApiException with the text built by FailureText from the
//   failure() message; acceptAny() never throws on a status (check r.status yourself).
// - A transport failure throws TransportException (Qt's error text); a passed deadline
//   throws TimeoutException; an answer body that is not text in its charset, not JSON, or of
//   the wrong shape throws FormatException from r.text()/r.json()/r.object()/r.array().
// - Requests share one QNetworkAccessManager per thread, so requests in a row reuse one
//   kept-alive connection; each still carries only its own headers (no cookies are kept).
//   Nothing but a create of unknown outcome (createsRecord()) is retried by us (Qt itself
//   sends a request again on a fresh connection when the server closed an idle one before
//   answering).
// - GCC 12 fails ("array used as initializer") on an initializer list inside a co_await
//   expression, e.g. co_await send(...body(JsonWrite::Object{{"a", 1}})): build such bodies
//   in a local first.
#include "models/app_exception.h"
#include "models/app_user.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "services/json_elements.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>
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

class QNetworkReply;

enum class HttpMethod { Get, Post, Put, Delete };

// The header set a request carries.
enum class HeaderSet {
    Standard, // ApiClient::headers(): JSON content type, bearer token while one is held
    ContentTypeOnly, // "Content-Type: application/json" alone, even while a token is held
    None, // none of ours at all
    OctetStream, // headers() with "Content-Type: application/octet-stream"
};

// How a refused status turns into the ApiException's message.
enum class FailureText {
    Message, // message
    MessageBody, // message + ": " + body
    MessageStatusBody, // message + " [" + status + "]: " + body
    HttpStatusBody, // "HTTP " + status + ": " + body  (message unused)
    ServerError, // the answer's "error" when it is a non-empty text, else message
    ServerErrorAnyText, // the answer's "error" when it is a text (empty too), else message
};

class ApiRequest
{
public:
    static ApiRequest get(const QString &path) { return ApiRequest(HttpMethod::Get, path); }
    static ApiRequest post(const QString &path) { return ApiRequest(HttpMethod::Post, path); }
    static ApiRequest put(const QString &path) { return ApiRequest(HttpMethod::Put, path); }
    static ApiRequest del(const QString &path) { return ApiRequest(HttpMethod::Delete, path); }
    // A full address, not relative to the base address (downloads by address, the probe).
    static ApiRequest absolute(HttpMethod method, const QString &url);

    // A JSON body, written as given: keys in their order, reals as reals (10.0).
    ApiRequest &body(const JsonWrite::Object &json);
    ApiRequest &body(const JsonWrite::Array &json);
    // Raw bytes sent unchanged with the octet-stream header set.
    ApiRequest &rawBody(const QByteArray &bytes);
    ApiRequest &headers(HeaderSet set);
    // The accepted statuses (default 200 only).
    ApiRequest &accept(int status);
    ApiRequest &accept(int status, int alsoStatus);
    ApiRequest &acceptAny();
    ApiRequest &failure(const QString &message, FailureText text = FailureText::Message);
    // A hard limit for the whole exchange; when it passes the request is aborted and
    // TimeoutException is thrown.
    ApiRequest &deadline(int milliseconds);
    // How long the exchange may go without a byte moving either way before it is aborted
    // with TimeoutException (default ApiClient::silenceLimit()). A long list that keeps
    // coming is never cut; work the server does before its first byte (a restore) needs more.
    ApiRequest &silenceLimit(int milliseconds);
    // A create carrying the id the client chose: when its outcome is unknown (the connection
    // broke, a gateway's page) it is sent again with the same body, and the server's answer
    // that a record with this id and this content is stored counts as the save. A server that
    // stays silent is not asked again: the save fails with the time-out, and all its tries
    // together wait for an answer no longer than one silence limit.
    ApiRequest &createsRecord();

    HttpMethod method() const { return m_method; }
    const QString &path() const { return m_path; }
    bool isAbsolute() const { return m_absolute; }
    bool hasBody() const { return m_hasBody; }
    const QByteArray &bodyBytes() const { return m_body; }
    HeaderSet headerSet() const { return m_headers; }
    const QList<int> &acceptedStatuses() const { return m_accept; }
    const QString &failureMessage() const { return m_failure; }
    FailureText failureText() const { return m_failureText; }
    int deadlineMs() const { return m_deadlineMs; }
    // 0: the process-wide default.
    int silenceMs() const { return m_silenceMs; }
    bool isCreate() const { return m_create; }

private:
    ApiRequest(HttpMethod method, QString path) : m_method(method), m_path(std::move(path)) {}

    HttpMethod m_method;
    QString m_path;
    bool m_absolute = false;
    bool m_hasBody = false;
    QByteArray m_body;
    HeaderSet m_headers = HeaderSet::Standard;
    QList<int> m_accept{200};
    QString m_failure;
    FailureText m_failureText = FailureText::HttpStatusBody;
    int m_deadlineMs = 0;
    int m_silenceMs = 0;
    bool m_create = false;
};

// An answer with an HTTP status (any status).
class ApiResponse
{
public:
    int status = 0;
    QByteArray bytes; // the body as received
    QByteArray contentType; // the "Content-Type" header, empty when absent
    // Where the elements of the body's array lie, found while the body arrived (none when it
    // is not one array); they stand for the bytes they were found in only.
    struct Elements
    {
        const char *in = nullptr;
        qsizetype size = 0;
        QList<JsonElements::Range> ranges;
    };
    std::shared_ptr<const Elements> elements;

    // The body as text, by the content type's charset: "application/json" without a charset
    // is UTF-8, anything else without one Latin-1. Throws FormatException on bytes that are
    // not valid in that charset.
    QString text() const;
    // The body decoded as JSON (any value); throws FormatException when it is not JSON.
    QJsonValue json() const;
    // The body as a JSON object / array; throws FormatException on anything else.
    QJsonObject object() const;
    QJsonArray array() const;
    // The body as a JSON array whose elements are all objects.
    QList<QJsonObject> objects() const;
};

class ApiClient
{
public:
    ApiClient() = delete;

    // ---- process-wide state ----
    static QString baseUrl();
    static std::optional<QString> token();
    static std::optional<QString> currentDatabase();
    static QStringList savedServers();
    // "http://" + the built-in host + ":4000/api".
    static QString defaultBaseUrl();

    // Start-up: the token from the secret store, the base address from the preferences (else
    // the built-in one), then the saved addresses. The database name stays none until login.
    static QCoro::Task<void> init();
    // Trims, adds "http://" when no scheme is given, keeps only scheme, host and a
    // non-default port (none for a tunnel host), and ends the address in exactly "/api".
    // An address that is no http or https address with a host gives an empty text. Applying
    // it again changes nothing.
    static QString normalizeServerUrl(const QString &url);
    // The same with a given tunnel-domain suffix in place of the build setting (tests).
    static QString normalizeServerUrl(const QString &url, const QString &tunnelSuffix);
    // Normalises and stores the address (throws ApiException when it is refused), marks it confirmed, makes it the base address and
    // adds it to "saved_servers" when it is new.
    static QCoro::Task<void> setServerUrl(QString url);
    static QCoro::Task<bool> isServerUrlConfigured();
    // Reads "saved_servers" into savedServers(); an empty list gets the base address.
    static QCoro::Task<void> loadSavedServers();
    // GET <address>/ping, then <address>/demo/ping, no headers, 5 seconds each; 200 or 401
    // is reachable. Keys "success" (bool) and "message" (text). Never throws.
    static QCoro::Task<QJsonObject> testServerConnection(QString url);

    // ---- login and user accounts ----
    // POST /auth/login; keeps the token (memory and secret store) and its database name, and
    // logs every step. Throws ApiException "Login failed: " + body on a refused status.
    static QCoro::Task<AppUser> login(QString username, QString password);
    // The "database" claim of a token's payload; none on any fault. Never throws.
    static std::optional<QString> extractDatabase(const QString &token);
    // Forgets token and database name and deletes the stored token; no request.
    static QCoro::Task<void> logout();
    static QCoro::Task<QList<AppUser>> getUsers();
    static QCoro::Task<void> addUser(AppUser user);
    static QCoro::Task<void> updateUser(AppUser user);
    static QCoro::Task<void> deleteUser(QString id);

    // "Content-Type": "application/json" and, while a token is held, "Authorization":
    // "Bearer " + token. Built afresh on every call.
    static QMap<QString, QString> headers();

    // ---- the shared request path ----
    // How long a request may wait without a byte moving before it fails (30 seconds; tests
    // shorten it).
    static int silenceLimit();
    static void setSilenceLimit(int milliseconds);
    // The limit of requests that make the server work long before it answers (backups,
    // restores, clearing, imports).
    static constexpr int kLongWorkSilenceMs = 15 * 60 * 1000;
    // How often a create of unknown outcome is sent in all.
    static constexpr int kCreateAttempts = 3;
    // The text a refused answer fails with: the server's own text when it gave one, a short
    // Arabic sentence for a server failure, an HTML page or a full disk (507), else the
    // request's message.
    static QString refusalText(const ApiRequest &request, const ApiResponse &response);
    // Sends the request (address and headers taken now) and waits for the answer. Throws
    // TransportException, TimeoutException, or ApiException for a refused status.
    static QCoro::Task<ApiResponse> send(ApiRequest request);
    // Closes this thread's kept-alive connections; the next request opens a new one. A server
    // being stopped need not wait for them to time out. Qt stops the manager's network
    // thread to do it: a request under way then never ends, so call it only when
    // requestsUnderWay() is 0.
    static void closeIdleConnections();
    // Requests sent whose answer has not been dealt with yet, over all threads, counting an
    // answer still decoded on the pool (the test main lets them finish before the program
    // ends).
    static int requestsUnderWay();
    // Counts as one request under way while it lives.
    class UnderWay
    {
    public:
        UnderWay();
        ~UnderWay();
        UnderWay(const UnderWay &) = delete;
        UnderWay &operator=(const UnderWay &) = delete;
    };

    // Percent-encodes one path segment (or query value) that comes from data, so that an id
    // can never change which resource a request reaches. A whole "." or ".." cannot be
    // encoded; send() refuses a path holding such a segment.
    static QString pathSegment(const QString &segment);

    // Decodes a JSON text; throws FormatException when it is not JSON.
    static QJsonValue decodeJson(const QString &text);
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
    // Whether a layout holds keys the server spells otherwise (see normalizeKeys).
    static bool keysNeedRenaming(const JsonRead::Layout &layout);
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
    // The answer's array (ApiResponse::array); its bytes are let go at once, so that a long
    // list's bytes are not held while its records are built.
    static QJsonArray takeArray(ApiResponse &response);
    // reader(takeArray(response)), a piece at a time: a few thousand elements are handed to
    // `reader` at once, so the parsed form of a whole long list (about three times its bytes)
    // is never held beside the records. A reader that also takes JsonScan::Objects (such as
    // ListReader) gets each piece scanned from the bytes; any other gets it parsed, as a
    // QJsonArray. The pieces are read on this thread and on up to `helpers` idle threads of
    // the pool, and joined in order.
    // An answer that cannot be read so (not an array, not JSON, an element the reader
    // refuses) is read whole instead, so it fails exactly as reader(takeArray(response))
    // does. The bytes go once the list is read.
    // Pieces are of up to pieceBytes of the answer (one element at least), by default small
    // enough that their text and parsed form stay in the heap and the caches.
    static constexpr qsizetype kListPieceBytes = 256 * 1024;
    // Pool threads that help this one read a list's pieces (each keeps its own copy of the
    // list's repeated texts, so not many).
    static constexpr int kListReadHelpers = 3;
    template <typename T, typename Reader>
    static QList<T> readInPieces(ApiResponse &response, Reader reader, qsizetype pieceBytes = kListPieceBytes,
                                 int helpers = kListReadHelpers);
    // A run of elements of an answer's array: its bytes [begin, end) and how many it holds.
    struct Piece
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype count = 0;
    };
    // Elements in a piece at most.
    static constexpr qsizetype kListPieceElements = 4096;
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
    // A piece of an answer as it arrived, in a block of its own (the piece lies within it).
    struct ArrivedPiece
    {
        QByteArray bytes;
        Piece piece;
    };
    class ListStream;
    template <typename T, typename Reader>
    class StreamedRead;
    // The length of the list last read whole through fetchList from `path`, 0 when none was:
    // the next read of it makes room for that many records at once.
    static qsizetype listLength(const QString &path);
    static void noteListLength(const QString &path, qsizetype length);
    // The blocks of pieces read, used again for the next pieces while any list arrives (and
    // let go once none does): each fresh block's pages were faults on the interface thread
    // as the bytes were copied in. A block of at least `capacity`, empty.
    static QByteArray pieceBlock(qsizetype capacity);
    static void pieceBlockRead(QByteArray block);
    // Runs `work` on this thread and on up to `helpers` idle threads of the pool at once, and
    // returns when all have returned. No thread waits for a busy pool.
    static void runOnIdleThreads(const std::function<void()> &work, int helpers);
    // Room for `count` records (and space for `capacity` in all), backed by huge pages where
    // the system has them (LargeBlocks).
    template <typename T>
    static QList<T> recordsOf(qsizetype count, qsizetype capacity = 0);
    static void adviseHugePagesOfBlock(const void *start, std::size_t bytes); // LargeBlocks::adviseHugePagesOfBlock
    // The objects of a JSON array; throws FormatException when an element is not an object.
    static QList<QJsonObject> objectsOf(const QJsonArray &array);
    // The integer under key; throws FormatException when it is absent or not an integer.
    static int intField(const QJsonObject &object, const QString &key);

    // Renames the server's all-lower-case keys to the application's camelCase keys.
    // Nested maps and lists are left as they are.
    static QJsonObject normalizeKeys(const QJsonObject &source);

protected:
    static void throwIfNotObject(const QJsonValue &value, int index);

private:
    // send(), the answer's bytes going to `stream` when it takes them. The stream is the
    // caller's and outlives the call (a plain pointer: GCC 12 mishandles a shared pointer
    // handed to a coroutine inside a co_await).
    static QCoro::Task<ApiResponse> send(ApiRequest request, ListStream *stream);
    // One exchange: the answer whatever its status; TransportException or TimeoutException.
    // `silenceLeftMs` (when above 0) cuts the wait for a byte short of the request's silence
    // limit, which the time-out's text still names: what is left of it for a create tried again.
    static QCoro::Task<ApiResponse> exchange(const ApiRequest &request, ListStream *stream, int silenceLeftMs = 0);
};

// Cuts a list answer into pieces of whole elements while its bytes arrive, on the thread that
// receives them, and hands each on as soon as it is complete. Only an answer of an accepted
// status in UTF-8 is read so; another, or one that proves not to be an array before any
// piece went, stays the exchange's. While a few MB of pieces wait to be read it takes no
// more: the rest waits in the connection (the server pauses), not in fresh memory here.
class ApiClient::ListStream
{
public:
    ListStream(qsizetype pieceBytes, std::function<void(ArrivedPiece)> deliver);
    ~ListStream();
    ListStream(const ListStream &) = delete;
    ListStream &operator=(const ListStream &) = delete;
    // Bytes read out of the reply at once: a piece is cut as soon as it is complete, so the
    // bytes after it that move to the next block stay few.
    static constexpr qint64 kStep = 64 * 1024;
    // The exchange's reply, the statuses it accepts and its body.
    void attach(QNetworkReply *reply, QList<int> accepted, std::shared_ptr<QByteArray> body);
    // Takes what the reply holds and answers true, or answers false when the bytes are the
    // exchange's (those taken so far are then put into its body). `last`: the reply has
    // finished, and all of it is taken however many pieces wait.
    bool take(bool last = false);
    // Once the last byte is taken: hands on the last piece, or gives the bytes back to the
    // body when the answer is no whole array and none went.
    void finish();
    // A piece handed on was read (on any thread): once few bytes wait, the stream reads on.
    void pieceRead(qsizetype bytes);
    // The answer's bytes went into pieces, not into the response.
    bool streamed() const { return m_mode == Mode::Streaming; }
    // ... and all of them, as one well-formed array.
    bool intact() const { return m_mode == Mode::Streaming && !m_broken; }
    // The bytes after the last piece.
    const QByteArray &rest() const { return m_current; }

private:
    // Bytes handed on and not yet read at which the stream stops taking, and below which it
    // takes again: enough for every reading thread to have pieces waiting.
    static constexpr qsizetype kWaitingAtMost = 4 * 1024 * 1024;
    static constexpr qsizetype kReadOnBelow = 2 * 1024 * 1024;
    enum class Mode { Undecided, Streaming, Whole };
    void cut(bool last);

    const qsizetype m_pieceBytes;
    const std::function<void(ArrivedPiece)> m_deliver;
    Mode m_mode = Mode::Undecided;
    bool m_broken = false;
    qsizetype m_pieces = 0;
    QByteArray m_current; // from the first byte not yet in a piece
    JsonElements::Splitter m_splitter;
    QPointer<QNetworkReply> m_reply;
    QList<int> m_accepted;
    std::shared_ptr<QByteArray> m_body;
    std::atomic<qsizetype> m_waiting{0};
    std::atomic<bool> m_paused{false};
    // Takes again on this thread when woken from a reading thread.
    QObject m_waker;
};

// The records of a list's pieces, read on the pool as they are handed in, by up to `threads`
// at once; each run of pieces a thread reads shares equal texts with the runs read before it
// on the same table. Each piece's records join the list as soon as those before them have,
// so that a piece's own list is freed at once and its block used again by the next.
template <typename T, typename Reader>
class ApiClient::StreamedRead : public std::enable_shared_from_this<StreamedRead<T, Reader>>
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

    // What a thread reads pieces with, kept from run to run: the texts it shares, and the
    // blocks of the scan (made anew for each run, they left gaps between the records).
    struct Reading
    {
        JsonRead::SharedTexts texts{JsonRead::SharedTexts::Detached{}};
        JsonScan::Objects scanned;
        QByteArray scratch;
    };

    void drain()
    {
        std::unique_ptr<Reading> reading;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_readings.empty()) {
                reading = std::move(m_readings.back());
                m_readings.pop_back();
            }
        }
        if (!reading) reading = std::make_unique<Reading>();
        const JsonRead::SharedTexts::Use use(reading->texts);
        for (int done = 0;; ++done) {
            Queued next;
            {
                const std::lock_guard lock(m_mutex);
                if (m_queue.empty() || done == kPiecesAtOnce) {
                    // Given back under the lock that add() tests, so that no piece is left unread.
                    m_readings.push_back(std::move(reading));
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
        pieceBlockRead(std::move(piece.bytes));
        giveBack(std::move(dropped));
    }
    // The blocks of pieces no longer kept, for the pieces still to come.
    static void giveBack(std::optional<std::map<qsizetype, ArrivedPiece>> pieces)
    {
        if (!pieces) return;
        for (auto &[index, piece] : *pieces)
            pieceBlockRead(std::move(piece.bytes));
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
                // Room for the length read last time and a little more at first, else grown by
                // doubling: each step was a fresh block, all of it copied, and the last one up
                // to twice the list. Blocks of 1 MB and more are mapped apart from the heap (and
                // go back to the system once left), advised before the records move in.
                const qsizetype room = m_records.capacity() == 0 ? m_expected + m_expected / 64 : 0;
                QList<T> grown = recordsOf<T>(0, std::max({needed, room, 2 * m_records.capacity()}));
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
            // Gone before the list is put in place, so that the trim after the load finds their
            // blocks free.
            m_readings.clear();
            // Not counted once the awaiting side may go on, though the last reading thread
            // still holds this object for a moment.
            m_underWay.reset();
            m_done.finish();
        }
    }

    // Pieces a thread reads before it lets the pool's other work in.
    static constexpr int kPiecesAtOnce = 2;
    // Counts while a piece may still be read.
    std::optional<UnderWay> m_underWay{std::in_place};
    const Reader m_reader;
    const int m_threads;
    const std::function<void(qsizetype)> m_read;
    const qsizetype m_expected;
    std::mutex m_mutex;
    std::deque<Queued> m_queue;
    qsizetype m_added = 0;
    std::vector<std::unique_ptr<Reading>> m_readings;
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
QList<T> ApiClient::readList(const QJsonArray &array)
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
QCoro::Task<T> ApiClient::inBackground(std::function<T()> work)
{
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr failure;
    };
    // Between a chain's requests the decode is what is under way.
    const UnderWay underWay;
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    // The work is moved, not copied, so that what it holds (an answer's bytes) goes as soon
    // as it lets go of it.
    listReaders()->start([work = std::move(work), outcome, promise]() {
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
QList<T> ApiClient::readScannedList(const JsonScan::Objects &objects)
{
    const JsonRead::SharedTexts sharedTexts;
    QList<T> result;
    result.reserve(objects.size());
    for (qsizetype i = 0; i < objects.size(); ++i)
        result.append(T::fromRecord(JsonRead::Record(objects, objects.element(i))));
    return result;
}

template <typename T, typename Reader>
QList<T> ApiClient::readInPieces(ApiResponse &response, Reader reader, qsizetype pieceBytes, int helpers)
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
std::optional<QList<T>> ApiClient::readPiece(const Reader &reader, QByteArrayView bytes, const Piece &piece,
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
QCoro::Task<QList<T>> ApiClient::fetchList(ApiRequest request, Reader reader)
{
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
        response = co_await send(request, streamed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        read->end(false);
        co_await read->finished();
        std::rethrow_exception(failure);
    }
    if (stream->streamed()) {
        read->end(stream->intact());
        co_await read->finished();
        if (!read->failed()) {
            QList<T> records = read->take();
            noteListLength(path, records.size());
            co_return records;
        }
        // Read whole, so that it fails as any answer does: from the bytes kept, or, when a long
        // answer's were let go, from the answer asked for again.
        if (read->kept())
            response.bytes = read->keptBytes() + stream->rest();
        else
            response = co_await send(std::move(request));
    }
    std::function<QList<T>()> decode = [response = std::move(response), reader]() mutable {
        return readInPieces<T>(response, reader);
    };
    co_return co_await inBackground(std::move(decode));
}

template <typename T>
QList<T> ApiClient::recordsOf(qsizetype count, qsizetype capacity)
{
    QList<T> records;
    records.reserve(qMax(count, capacity));
    adviseHugePagesOfBlock(records.constData(), std::size_t(records.capacity()) * sizeof(T));
    records.resize(count);
    return records;
}
