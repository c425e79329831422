#pragma once
// The REST client's transport: a request (ApiRequest) goes out through ApiTransport::send()
// to the server address the session holds (services/api_session.h), with its headers, its
// limits and one kept-alive connection per thread, and comes back as an ApiResponse or as a
// failure. Both build on it: a create of unknown outcome is sent through
// services/create_retries.h, which tries it again; a long list is read while it arrives by
// services/list_readers.h. Nothing here calls up into them.
//
// Writing a resource operation
// ----------------------------
// Every operation is one ApiRequest handed to ApiTransport::send(), then a decode of the
// answer (services/list_readers.h):
//
//   QCoro::Task<QList<AppUser>> UserAccountsApi::getUsers()
//   {
//       const ApiResponse r = co_await ApiTransport::send(ApiRequest::get("/users").failure("Failed to load users"));
//       co_return ListReaders::readList<AppUser>(r.array());
//   }
//
//   QCoro::Task<void> ApiService::deleteSalesReturn(QString id)
//   {
//       co_await ApiTransport::send(ApiRequest::del("/sales-returns/" + ApiTransport::pathSegment(id))
//                                       .failure("Failed to delete sales return", FailureText::MessageBody));
//   }
//
//   CreateRetries::send(ApiRequest::post("/books").body(book.toJson()).accept(201).failure("Failed to add book"));
//   send(ApiRequest::post("/backup/restore-db-file").rawBody(bytes).failure("..."));
//   send(ApiRequest::get("/quotations/next-number").deadline(10000).failure("..."));
//   send(ApiRequest::put("/settings").body(map).acceptAny());   // status not examined
//
// - The path is relative to the session's base address (SessionState::baseUrl) and begins
//   with "/". Every id or name that comes from data goes through pathSegment() (it
//   percent-encodes "/", "?", "#", blanks, Arabic); a path with a "." or ".." segment is
//   refused by send() with the failure() message.
// - Defaults: header set HeaderSet::Standard (headers()), accepted status 200 only, no body,
//   no deadline. rawBody() switches to HeaderSet::OctetStream.
// - A status outside accept() throws ApiException with the text built by FailureText from the
//   failure() message; acceptAny() never throws on a status (check r.status yourself).
// - A transport failure throws TransportException (Qt's error text; an answer cut short or
//   that would not unpack, an Arabic sentence); a passed deadline throws TimeoutException;
//   an answer body that is not text in its charset, not JSON, or of the wrong shape throws
//   FormatException from r.text()/r.json()/r.object()/r.array().
// - Requests share one QNetworkAccessManager per thread, so requests in a row reuse one
//   kept-alive connection; each still carries only its own headers (no cookies are kept).
//   Only a create is sent again by us (sent through CreateRetries::send); Qt itself sends a
//   request again on a fresh connection when the server closed an idle one before answering.
// - GCC 12 fails ("array used as initializer") on an initializer list inside a co_await
//   expression, e.g. co_await send(...body(JsonWrite::Object{{"a", 1}})): build such bodies
//   in a local first.
#include "models/app_exception.h"
#include "models/json_write.h"
#include "services/json_elements.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class ListStream;

enum class HttpMethod { Get, Post, Put, Delete };

// The header set a request carries.
enum class HeaderSet {
    Standard, // ApiTransport::headers(): JSON content type, bearer token while one is held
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
    // with TimeoutException (default ApiTransport::silenceLimit()). A long list that keeps
    // coming is never cut; work the server does before its first byte (a restore) needs more.
    ApiRequest &silenceLimit(int milliseconds);
    // Where the created record is read back by its id (a create sent through CreateRetries).
    // When the server stays silent past the limit, it is asked there briefly whether the record
    // was stored: found counts as the save done; anything else by the end (404, a server that
    // does not serve the record there, no answer) as an outcome unknown, never as not saved.
    ApiRequest &storedAt(const QString &path);
    // A GET of a list the caller holds with this validator (ListValidator): sent as
    // If-None-Match, and the server's 304 "not modified" is accepted as well.
    ApiRequest &ifNoneMatch(const QByteArray &tag);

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
    const QString &storedPath() const { return m_storedPath; }
    const QByteArray &heldTag() const { return m_heldTag; }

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
    QString m_storedPath;
    QByteArray m_heldTag;
};

// An answer with an HTTP status (any status).
class ApiResponse
{
public:
    int status = 0;
    QByteArray bytes; // the body as received
    QByteArray contentType; // the "Content-Type" header, empty when absent
    QByteArray etag; // the "ETag" header (the list's validator), empty when absent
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
};

// The validator of a list answer with the session it came in (server address, login and
// database): sent back only in that same session, so that another login, server or database
// never has its answer taken for one held from before.
struct ListValidator
{
    QByteArray tag;
    QString session;

    // The answer's validator in the current session; none when it carried none.
    static ListValidator of(const ApiResponse &response);
    // Whether it may be sent now.
    bool usable() const;
    bool operator==(const ListValidator &) const = default;
};

// A list read conditionally: its records, or none when the server said the held list is
// unchanged; and the validator that goes with the list the caller then holds.
template <typename T>
struct ListAnswer
{
    std::optional<QList<T>> records;
    ListValidator validator;
};

class ApiTransport
{
public:
    ApiTransport() = delete;

    // "Content-Type": "application/json" and, while a token is held, "Authorization":
    // "Bearer " + token. Built afresh on every call.
    static QMap<QString, QString> headers();

    // How long a request may wait without a byte moving before it fails (30 seconds; tests
    // shorten it).
    static int silenceLimit();
    static void setSilenceLimit(int milliseconds);
    // The limit of requests that make the server work long before it answers (backups,
    // restores, clearing, imports).
    static constexpr int kLongWorkSilenceMs = 15 * 60 * 1000;
    // The text a refused answer fails with: the server's own text when it gave one, a short
    // Arabic sentence for a server failure, an HTML page or a full disk (507), else the
    // request's message.
    static QString refusalText(const ApiRequest &request, const ApiResponse &response);
    // Sends the request (address and headers taken now) and waits for the answer. Throws
    // TransportException, TimeoutException, or ApiException for a refused status. An answer
    // whose body did not arrive whole is a TransportException, never a shorter answer.
    static QCoro::Task<ApiResponse> send(ApiRequest request);
    // Throws ApiException with the request's failure() message when its path holds a "." or
    // ".." segment, however encoded (Qt would resolve it to another resource). send() and
    // CreateRetries::send() ask it before anything goes out.
    static void checkPath(const ApiRequest &request);
    // send(), the answer's bytes going to `stream` when it takes them (a list read while it
    // arrives). The stream is the caller's and outlives the call (a plain pointer: GCC 12
    // mishandles a shared pointer handed to a coroutine inside a co_await).
    static QCoro::Task<ApiResponse> send(ApiRequest request, ListStream *stream);
    // One exchange: the answer whatever its status; TransportException or TimeoutException.
    // `silenceLeftMs` (when above 0) cuts the wait for a byte short of the request's silence
    // limit, which the time-out's text still names: what is left of it for a create tried again.
    static QCoro::Task<ApiResponse> exchange(const ApiRequest &request, ListStream *stream, int silenceLeftMs = 0);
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
    // The charset a content type names; without one "application/json" is UTF-8 and anything
    // else Latin-1.
    static QByteArray charsetOf(const QByteArray &contentType);
    // A short name of a JSON value's kind for failure texts ("a JSON object", "a number").
    static QString kindOfJson(const QJsonValue &value);
    // Who the requests go out as now: the server address, the token and its database.
    static QString sessionKey();
};
