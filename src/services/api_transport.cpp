#include "services/api_transport.h"

#include "platform/large_blocks.h"
#include "services/list_stream.h"
#include "services/session_state.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>

namespace {
QByteArray verbOf(HttpMethod method)
{
    switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Post: return "POST";
    case HttpMethod::Put: return "PUT";
    case HttpMethod::Delete: return "DELETE";
    }
    return "GET";
}

// The error Qt reports for an answer of this status that arrived whole: none below 400, and
// for a refusal the one Qt names it by (400 is ProtocolInvalidOperationError, 404
// ContentNotFoundError, ...), as its HTTP layer maps them.
QNetworkReply::NetworkError errorOfStatus(int status)
{
    using E = QNetworkReply::NetworkError;
    if (status < 400) return E::NoError;
    switch (status) {
    case 400: return E::ProtocolInvalidOperationError;
    case 401: return E::AuthenticationRequiredError;
    case 403: return E::ContentAccessDenied;
    case 404: return E::ContentNotFoundError;
    case 405: return E::ContentOperationNotPermittedError;
    case 407: return E::ProxyAuthenticationRequiredError;
    case 409: return E::ContentConflictError;
    case 410: return E::ContentGoneError;
    case 418: return E::ProtocolInvalidOperationError;
    case 500: return E::InternalServerError;
    case 501: return E::OperationNotImplementedError;
    case 503: return E::ServiceUnavailableError;
    default: return status > 500 ? E::UnknownServerError : E::UnknownContentError;
    }
}

// An answer whose status came but whose body did not arrive whole (the connection broke, the
// compressed body would not unpack, Qt stopped unpacking it): what was read is no answer, and
// reading it as one made an empty or short list of a long one.
const QString brokenAnswerText = QStringLiteral("وصل رد السيرفر ناقصاً أو تالفاً، حاول مرة أخرى");

// Requests and decodes under way (ApiTransport::UnderWay), over all threads.
std::atomic<int> apiRequestsUnderWay{0};

// Resumes the awaiting coroutine from the event loop, outside any signal emission.
struct NextEventLoopTurn
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

// One manager per thread, so that its connections stay open between requests (keep-alive):
// a run of requests reuses one connection instead of opening one each. The main thread's
// goes with the application; another thread's when that thread finishes.
QNetworkAccessManager *sharedManager()
{
    static thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        auto *created = new QNetworkAccessManager;
        QThread *thread = QThread::currentThread();
        QCoreApplication *app = QCoreApplication::instance();
        if (app && thread == app->thread())
            created->setParent(app);
        else
            QObject::connect(
                thread, &QThread::finished, created, [created] { delete created; }, Qt::DirectConnection);
        manager = created;
    }
    return manager.data();
}

// Parses UTF-8 JSON text; `start` gives the opening of the text for the failure message.
QJsonValue parseJson(const QByteArray &utf8, const std::function<QString()> &start)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError) {
        if (document.isObject()) return document.object();
        if (document.isArray()) return document.array();
    }
    // A single scalar (a number, a text, true, null) is JSON too.
    QJsonParseError wrappedError;
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + utf8 + "]", &wrappedError);
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) return wrapped.array().first();
    const QString opening = start();
    throw FormatException(QStringLiteral("The answer is not JSON (%1 at offset %2): %3")
                              .arg(error.errorString())
                              .arg(error.offset)
                              .arg(opening.isEmpty() ? QStringLiteral("empty body") : opening));
}

// Under the size from which a block is mapped on its own (LargeBlocks::mapSeparately): the
// network thread's blocks of the answer then come from its heap, whose pages serve block after
// block, instead of each megabyte being a fresh mapping, faulted in and unmapped again.
constexpr qint64 kReadAheadBytes = 512 * 1024;

// Moves what the reply holds of the body to the end of `body`. Taking the body as it comes
// (on every readyRead) spreads the copying over the transfer: read once at its end, a 63 MB
// list answer took 0.6 s more (readAll reads a sequential device 16 KB at a time, and one
// big read was no quicker). The block grows by doubling; blocks of 1 MB and more are
// mapped, so growing one is a remap, not a copy (LargeBlocks).
void takeAvailable(QNetworkReply *reply, QByteArray &body)
{
    const qint64 available = reply->bytesAvailable();
    if (available <= 0) return;
    const qsizetype held = body.size();
    if (body.capacity() < held + available) {
        body.reserve(qMax<qsizetype>(held + available, 2 * body.capacity()));
        LargeBlocks::adviseHugePagesOfBlock(body.constData(), std::size_t(body.capacity()));
    }
    body.resize(held + available);
    const qint64 read = reply->read(body.data() + held, available);
    body.resize(held + qMax<qint64>(read, 0));
}

// A short Arabic sentence for an answer that carries no text of the server's own.
QString statusSentence(int status)
{
    if (status == 507)
        return QStringLiteral("لا توجد مساحة كافية على قرص السيرفر: لم يُحفظ شيء. أفرغ بعض المساحة ثم حاول مرة أخرى");
    if (status == 502 || status == 503 || status == 504)
        return QStringLiteral("السيرفر غير متاح حالياً (HTTP %1)، حاول مرة أخرى بعد قليل").arg(status);
    if (status >= 500) return QStringLiteral("حدث خطأ في السيرفر (HTTP %1)، حاول مرة أخرى").arg(status);
    return QStringLiteral("رد غير متوقع من السيرفر (HTTP %1)").arg(status);
}

// The body as text in its charset; none for bytes that are no text in it.
std::optional<QString> bodyText(const ApiResponse &response)
{
    try {
        return response.text();
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

// A body that is a page for a browser (a proxy's or the server's error page), not a text
// for the user.
bool isPage(const std::optional<QString> &text)
{
    return text && text->trimmed().startsWith(QLatin1Char('<'));
}

bool hasArabic(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter()) return true;
    return false;
}

// The server's own words in a refusal: the "error" text of a JSON object, or a short plain
// text in Arabic (how the server words its refusals); none for anything else.
std::optional<QString> serverText(const ApiResponse &response, const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.startsWith(QLatin1Char('{'))) {
        try {
            const QJsonValue error = response.json().toObject().value(QStringLiteral("error"));
            if (error.isString() && !error.toString().trimmed().isEmpty()) return error.toString().trimmed();
        } catch (const FormatException &) {}
        return std::nullopt;
    }
    if (trimmed.isEmpty() || trimmed.size() > 500 || isPage(text) || !hasArabic(trimmed)) return std::nullopt;
    return trimmed;
}

std::atomic<int> silenceLimitMs{30000};

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}
} // namespace

ApiRequest ApiRequest::absolute(HttpMethod method, const QString &url)
{
    ApiRequest request(method, url);
    request.m_absolute = true;
    return request;
}

ApiRequest &ApiRequest::body(const JsonWrite::Object &json)
{
    m_hasBody = true;
    m_body = json.toJson();
    return *this;
}

ApiRequest &ApiRequest::body(const JsonWrite::Array &json)
{
    m_hasBody = true;
    m_body = json.toJson();
    return *this;
}

ApiRequest &ApiRequest::rawBody(const QByteArray &bytes)
{
    m_hasBody = true;
    m_body = bytes;
    m_headers = HeaderSet::OctetStream;
    return *this;
}

ApiRequest &ApiRequest::headers(HeaderSet set)
{
    m_headers = set;
    return *this;
}

ApiRequest &ApiRequest::accept(int status)
{
    m_accept = QList<int>{status};
    return *this;
}

ApiRequest &ApiRequest::accept(int status, int alsoStatus)
{
    m_accept = QList<int>{status, alsoStatus};
    return *this;
}

ApiRequest &ApiRequest::acceptAny()
{
    m_accept.clear();
    return *this;
}

ApiRequest &ApiRequest::failure(const QString &message, FailureText text)
{
    m_failure = message;
    m_failureText = text;
    return *this;
}

ApiRequest &ApiRequest::deadline(int milliseconds)
{
    m_deadlineMs = milliseconds;
    return *this;
}

ApiRequest &ApiRequest::silenceLimit(int milliseconds)
{
    m_silenceMs = milliseconds;
    return *this;
}

ApiRequest &ApiRequest::storedAt(const QString &path)
{
    m_storedPath = path;
    return *this;
}

ApiRequest &ApiRequest::ifNoneMatch(const QByteArray &tag)
{
    m_heldTag = tag;
    return *this;
}

ListValidator ListValidator::of(const ApiResponse &response)
{
    if (response.etag.isEmpty()) return {};
    return ListValidator{response.etag, ApiTransport::sessionKey()};
}

bool ListValidator::usable() const
{
    return !tag.isEmpty() && session == ApiTransport::sessionKey();
}

// ---- ApiResponse ----

QString ApiResponse::text() const
{
    const QByteArray charset = ApiTransport::charsetOf(contentType);
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) decoder = QStringDecoder(QStringDecoder::Latin1);
    QString result = decoder.decode(bytes);
    if (decoder.hasError())
        throw FormatException(QStringLiteral("The answer is not valid %1 text").arg(QString::fromLatin1(charset)));
    return result;
}

QJsonValue ApiResponse::json() const
{
    // A UTF-8 body (every JSON answer of the server) is parsed from the bytes as they came:
    // a list of 100 MB would otherwise be copied to UTF-16 and back before the parse. A body
    // that opens with a byte-order mark goes the long way, which drops the mark.
    const QByteArray charset = ApiTransport::charsetOf(contentType);
    if (QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8
        && !bytes.startsWith("\xEF\xBB\xBF")) {
        if (!bytes.isValidUtf8())
            throw FormatException(QStringLiteral("The answer is not valid %1 text").arg(QString::fromLatin1(charset)));
        return parseJson(bytes, [this] { return QString::fromUtf8(bytes.left(240)).left(60); });
    }
    return ApiTransport::decodeJson(text());
}

QJsonObject ApiResponse::object() const
{
    const QJsonValue value = json();
    if (!value.isObject())
        throw FormatException(
            QStringLiteral("Expected a JSON object in the answer, got %1").arg(ApiTransport::kindOfJson(value)));
    return value.toObject();
}

QJsonArray ApiResponse::array() const
{
    const QJsonValue value = json();
    if (!value.isArray())
        throw FormatException(
            QStringLiteral("Expected a JSON array in the answer, got %1").arg(ApiTransport::kindOfJson(value)));
    return value.toArray();
}

QMap<QString, QString> ApiTransport::headers()
{
    QMap<QString, QString> result{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    if (const std::optional<QString> token = SessionState::instance().token)
        result.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    return result;
}

int ApiTransport::silenceLimit()
{
    return silenceLimitMs.load();
}

void ApiTransport::setSilenceLimit(int milliseconds)
{
    silenceLimitMs = milliseconds;
}

QString ApiTransport::refusalText(const ApiRequest &request, const ApiResponse &response)
{
    const QString &message = request.failureMessage();
    const QString status = QString::number(response.status);
    if (response.status == 507) return statusSentence(507);
    const std::optional<QString> text = bodyText(response);
    switch (request.failureText()) {
    case FailureText::ServerError:
    case FailureText::ServerErrorAnyText: {
        QJsonValue error;
        try {
            error = response.json().toObject().value(QStringLiteral("error"));
        } catch (const FormatException &) {
            return message;
        }
        if (!error.isString()) return message;
        if (request.failureText() == FailureText::ServerError && error.toString().isEmpty()) return message;
        return error.toString();
    }
    default: break;
    }
    // The server's own words say more than our generic English message; a page's markup says
    // nothing the user can read.
    const std::optional<QString> own = serverText(response, text);
    // A body of bytes that are no text fails as reading it fails.
    if (!text && request.failureText() != FailureText::Message) response.text();
    if (!own && isPage(text)) return statusSentence(response.status);
    switch (request.failureText()) {
    case FailureText::Message: return own.value_or(message);
    case FailureText::MessageBody: return message + QStringLiteral(": ") + own.value_or(text.value_or(QString()));
    case FailureText::MessageStatusBody:
        return message + QStringLiteral(" [") + status + QStringLiteral("]: ") + own.value_or(text.value_or(QString()));
    case FailureText::HttpStatusBody:
        return QStringLiteral("HTTP ") + status + QStringLiteral(": ") + own.value_or(text.value_or(QString()));
    default: return message;
    }
}

void ApiTransport::checkPath(const ApiRequest &request)
{
    // Qt decodes "%2E" and then resolves dot segments, so an id "." or ".." would reach
    // another resource however it is encoded.
    if (request.isAbsolute()) return;
    const QStringList segments = request.path().section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
            throw ApiException(request.failureMessage());
    }
}

QCoro::Task<ApiResponse> ApiTransport::send(ApiRequest request)
{
    return send(std::move(request), static_cast<ListStream *>(nullptr));
}

QCoro::Task<ApiResponse> ApiTransport::send(ApiRequest request, ListStream *stream)
{
    const UnderWay underWay;
    checkPath(request);
    ApiResponse response = co_await exchange(request, stream);
    const QList<int> &accepted = request.acceptedStatuses();
    const bool notModified = response.status == 304 && !request.heldTag().isEmpty();
    if (!accepted.isEmpty() && !accepted.contains(response.status) && !notModified)
        throw ApiException(refusalText(request, response));
    co_return response;
}

namespace {
// The parts of one exchange (ApiTransport::exchange), in their order.

// The request as Qt sends it, its address and headers as they stand now.
QNetworkRequest exchangeRequestOf(const ApiRequest &request)
{
    const QString address = request.isAbsolute() ? request.path() : SessionState::instance().baseUrl + request.path();
    QNetworkRequest netRequest{QUrl(address)};
    QMap<QString, QString> chosen;
    switch (request.headerSet()) {
    case HeaderSet::Standard: chosen = ApiTransport::headers(); break;
    case HeaderSet::ContentTypeOnly:
        chosen.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        break;
    case HeaderSet::None: break;
    case HeaderSet::OctetStream:
        chosen = ApiTransport::headers();
        chosen.insert(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
        break;
    }
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
        netRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // The manager is shared: a request carries the headers above and nothing a server set
    // for an earlier one.
    netRequest.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    netRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    netRequest.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // Qt stops unpacking a compressed answer past 10 MB when it packed very tightly (a guard
    // against "decompression bombs" from unknown hosts). Our server's lists reach 160 MB and
    // pack a hundred to one: its answers are never cut.
    netRequest.setDecompressedSafetyCheckThreshold(-1);
    if (!request.heldTag().isEmpty()) netRequest.setRawHeader("If-None-Match", request.heldTag());
    return netRequest;
}

QNetworkReply *startExchange(const QNetworkRequest &netRequest, const ApiRequest &request)
{
    QNetworkAccessManager *manager = sharedManager();
    QNetworkReply *reply = nullptr;
    // POST and PUT always carry a body, an empty one when there is none, so that the
    // server sees "Content-Length: 0".
    const bool withBody =
        request.hasBody() || request.method() == HttpMethod::Post || request.method() == HttpMethod::Put;
    if (request.method() == HttpMethod::Get && !withBody)
        reply = manager->get(netRequest);
    else if (withBody)
        reply = manager->sendCustomRequest(netRequest, verbOf(request.method()), request.bodyBytes());
    else
        reply = manager->sendCustomRequest(netRequest, verbOf(request.method()));

    // Qt's network thread otherwise reads a long answer as fast as it comes and queues it all
    // for this thread, whose copy of it then stood beside most of a second one: a 63 MB list
    // raised the peak by 35-60 MB. It now reads ahead at most this much.
    reply->setReadBufferSize(kReadAheadBytes);
    return reply;
}

// Our limits on a reply; the timers are the reply's children.
struct ExchangeLimits
{
    // Which of them aborted it: 1 the deadline, 2 the silence limit.
    std::shared_ptr<int> passed;
    QTimer *deadline = nullptr; // none without one
    QTimer *silence = nullptr;
    int silenceMs = 0; // the request's silence limit, which the time-out's text names
};

ExchangeLimits armExchangeLimits(QNetworkReply *reply, const ApiRequest &request, int silenceLeftMs)
{
    // Aborting a reply closes its connection only; the manager's other connections stay.
    const auto limitPassed = std::make_shared<int>(0);
    QTimer *deadline = nullptr;
    if (request.deadlineMs() > 0) {
        deadline = new QTimer(reply);
        deadline->setSingleShot(true);
        QObject::connect(deadline, &QTimer::timeout, reply, [limitPassed, reply] {
            *limitPassed = 1;
            reply->abort();
        });
        deadline->start(request.deadlineMs());
    }
    // Every request has a limit: a server that takes the connection and never answers (or
    // stops halfway) must not hold a screen for ever. Each byte moved either way restarts it.
    const int silenceMs = request.silenceMs() > 0 ? request.silenceMs() : ApiTransport::silenceLimit();
    const int waitMs = silenceLeftMs > 0 ? qMin(silenceMs, silenceLeftMs) : silenceMs;
    auto *silence = new QTimer(reply);
    silence->setSingleShot(true);
    QObject::connect(silence, &QTimer::timeout, reply, [limitPassed, reply] {
        *limitPassed = 2;
        reply->abort();
    });
    const auto moved = [silence, waitMs] { silence->start(waitMs); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, silence, moved);
    QObject::connect(reply, &QNetworkReply::downloadProgress, silence, moved);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, silence, moved);
    silence->start(waitMs);
    return ExchangeLimits{limitPassed, deadline, silence, silenceMs};
}

// The body as it arrives, with where its elements lie.
struct ExchangeBody
{
    std::shared_ptr<QByteArray> bytes;
    std::shared_ptr<JsonElements::Splitter> splitter;
};

ExchangeBody collectExchangeBody(QNetworkReply *reply, const ApiRequest &request, ListStream *stream)
{
    const auto body = std::make_shared<QByteArray>();
    // A list's elements are found as its bytes come, while they are in the cache, so that its
    // decode on the pool starts with them when the last byte is in.
    const auto splitter = std::make_shared<JsonElements::Splitter>();
    if (stream) stream->attach(reply, request.acceptedStatuses(), body);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, splitter, stream] {
        if (stream && stream->take()) return;
        takeAvailable(reply, *body);
        splitter->feed(*body);
    });
    return ExchangeBody{body, splitter};
}

// The status of a finished reply whose answer came whole; TimeoutException when a limit
// passed, TransportException when the connection failed or the answer broke after its status.
int exchangeStatus(QNetworkReply *reply, const ApiRequest &request, const ExchangeLimits &limits)
{
    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports its own transfer time-out and an abort alike as OperationCanceledError;
    // we abort only when our deadline passed, so both mean a time-out.
    if (*limits.passed || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        if (*limits.passed == 0) throw TimeoutException(QStringLiteral("انتهت مهلة انتظار رد السيرفر"));
        const int limit = *limits.passed == 1 ? request.deadlineMs() : limits.silenceMs;
        throw TimeoutException(QStringLiteral("لم يرد السيرفر خلال %1 ثانية").arg(secondsText(limit)));
    }
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The connection itself failed (network-layer codes below 100): Qt's own words.
    if (!statusAttribute.isValid() || (int(error) > 0 && int(error) < 100))
        throw TransportException(reply->errorString());
    if (error != errorOfStatus(statusAttribute.toInt())) {
        qWarning().noquote() << "The answer broke after its status:" << reply->errorString();
        throw TransportException(brokenAnswerText);
    }
    return statusAttribute.toInt();
}

// A connection closed partway through the body: Qt 6.4 finishes such an answer to a POST or PUT
// as if it came whole, a refusal with the refusal's own error (a cut 409 read as the server's
// refusal ended a save whose outcome is unknown). Its announced length tells; Qt drops that
// length from an answer it unpacks.
bool shortOfItsLength(QNetworkReply *reply, int status, qsizetype received)
{
    if (reply->operation() == QNetworkAccessManager::HeadOperation || status < 200 || status == 204 || status == 304)
        return false;
    const QByteArray encoding = reply->rawHeader("Content-Encoding");
    if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0) return false;
    bool known = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&known);
    return known && received < length;
}

// The answer of that status, its body whole: what the stream did not take.
ApiResponse exchangeAnswer(QNetworkReply *reply, int status, ListStream *stream, const ExchangeBody &body)
{
    ApiResponse response;
    response.status = status;
    if (!stream || !stream->take(true)) {
        takeAvailable(reply, *body.bytes);
        if (!reply->atEnd()) body.bytes->append(reply->readAll());
    }
    if (stream) stream->finish();
    if (!(stream && stream->streamed()) && shortOfItsLength(reply, status, body.bytes->size())) {
        qWarning().noquote() << "The answer broke after its status: it ended short of its length";
        throw TransportException(brokenAnswerText);
    }
    body.bytes->squeeze(); // what doubling reserved beyond the end
    response.bytes = std::move(*body.bytes);
    if (std::optional<QList<JsonElements::Range>> ranges = body.splitter->finish(response.bytes))
        response.elements = std::make_shared<const ApiResponse::Elements>(
            ApiResponse::Elements{response.bytes.constData(), response.bytes.size(), std::move(*ranges)});
    response.contentType = reply->rawHeader("Content-Type");
    response.etag = reply->rawHeader("ETag");
    return response;
}
} // namespace

QCoro::Task<ApiResponse> ApiTransport::exchange(const ApiRequest &request, ListStream *stream, int silenceLeftMs)
{
    // Address and headers are fixed now, before the first wait.
    QNetworkReply *reply = startExchange(exchangeRequestOf(request), request);
    const ExchangeLimits limits = armExchangeLimits(reply, request, silenceLeftMs);
    const ExchangeBody body = collectExchangeBody(reply, request, stream);

    co_await reply;
    if (limits.deadline) limits.deadline->stop();
    limits.silence->stop();

    ApiResponse response;
    std::exception_ptr failure;
    try {
        const int status = exchangeStatus(reply, request, limits);
        response = exchangeAnswer(reply, status, stream, body);
    } catch (...) {
        failure = std::current_exception();
    }

    // We were resumed inside the reply's (or the timer's) signal: leave it before the reply
    // goes, and with it the timer.
    co_await NextEventLoopTurn{};
    delete reply;
    if (failure) std::rethrow_exception(failure);
    co_return response;
}

void ApiTransport::closeIdleConnections()
{
    sharedManager()->clearConnectionCache();
}

int ApiTransport::requestsUnderWay()
{
    return apiRequestsUnderWay.load();
}

ApiTransport::UnderWay::UnderWay()
{
    ++apiRequestsUnderWay;
}

ApiTransport::UnderWay::~UnderWay()
{
    --apiRequestsUnderWay;
}

QString ApiTransport::pathSegment(const QString &segment)
{
    // A whole "." or ".." segment survives no encoding (URLs read "%2E" as "."); send()
    // refuses such paths.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QJsonValue ApiTransport::decodeJson(const QString &text)
{
    return parseJson(text.toUtf8(), [&text] { return text.left(60); });
}

QByteArray ApiTransport::charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mime = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts.at(i).trimmed();
        if (param.toLower().startsWith("charset=")) {
            charset = param.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (charset.isEmpty()) charset = mime == "application/json" ? "utf-8" : "latin1";
    return charset;
}

QString ApiTransport::sessionKey()
{
    const SessionState &session = SessionState::instance();
    return session.baseUrl + QLatin1Char('\n') + session.token.value_or(QString()) + QLatin1Char('\n')
           + session.currentDatabase.value_or(QString());
}

QString ApiTransport::kindOfJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("a JSON array");
    case QJsonValue::Object: return QStringLiteral("a JSON object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}
