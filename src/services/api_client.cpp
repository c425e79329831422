#include "services/api_client.h"

#include "build_config.h"
#include "models/document_keys.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "services/file_logger.h"
#include "services/json_elements.h"
#include "utils/large_blocks.h"

#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSemaphore>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {
struct ClientState
{
    QString baseUrl = ApiClient::defaultBaseUrl();
    std::optional<QString> token;
    std::optional<QString> currentDatabase;
    QStringList savedServers;
};

ClientState &state()
{
    static ClientState s;
    return s;
}

const QString tokenKey = QStringLiteral("auth_token");
const QString serverUrlKey = QStringLiteral("server_url");
const QString configuredKey = QStringLiteral("server_url_configured");
const QString savedServersKey = QStringLiteral("saved_servers");
const QString invalidAddressText = QStringLiteral("عنوان السيرفر غير صالح");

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

QString kindOfJson(const QJsonValue &value)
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

// Qt turns many HTTP statuses into errors too (400 becomes ProtocolInvalidOperationError,
// 404 ContentNotFoundError, ...). An answer with a status counts as an answer unless the
// connection itself failed (network-layer codes below 100) or the HTTP exchange broke.
bool isHttpAnswer(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    if (code > 0 && code < 100) return false;
    return error != QNetworkReply::ProtocolUnknownError && error != QNetworkReply::ProtocolFailure;
}

// Requests and decodes under way (ApiClient::UnderWay), over all threads.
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

// The charset a content type names; without one "application/json" is UTF-8 and anything
// else Latin-1.
QByteArray charsetOf(const QByteArray &contentType)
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

constexpr qint64 kReadAheadBytes = 1024 * 1024;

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

// The 409 of a create whose id is stored with the content sent: the save is there.
bool alreadyStored(const ApiResponse &response)
{
    if (response.status != 409) return false;
    try {
        return response.json().toObject().value(QStringLiteral("sameContent")).toBool(false);
    } catch (const FormatException &) {
        return false;
    }
}

// The statuses a gateway answers with on its own: whether the server got the request is
// unknown.
bool fromGateway(int status)
{
    return status == 502 || status == 503 || status == 504;
}

// Resumes the awaiting coroutine after `ms` milliseconds.
struct Pause
{
    int ms = 0;
    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> waiting) const
    {
        QTimer::singleShot(ms, [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

std::atomic<int> silenceLimitMs{30000};

QString secondsText(int ms)
{
    return QString::number(ms / 1000.0, 'g', 6);
}

// The documents' key table holds the renaming.
const QHash<QString, QString> &serverKeyNames()
{
    return DocumentKeys::renamings();
}

// Whether a key of the object is one the server spells otherwise. The objects of a list
// share a few sets of keys (a document's header, its lines): the answer is kept with the
// set's layout, which the thread recognises by comparing keys in place.
bool hasServerSpelling(const JsonRead::Layout &layout)
{
    if (!layout.serverSpelling) {
        const QHash<QString, QString> &names = serverKeyNames();
        bool any = false;
        for (const QString &key : layout.names())
            any = any || names.contains(key);
        layout.serverSpelling = any;
    }
    return *layout.serverSpelling;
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

ApiRequest &ApiRequest::createsRecord()
{
    m_create = true;
    return *this;
}

// ---- ApiResponse ----

QString ApiResponse::text() const
{
    const QByteArray charset = charsetOf(contentType);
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
    const QByteArray charset = charsetOf(contentType);
    if (QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8
        && !bytes.startsWith("\xEF\xBB\xBF")) {
        if (!bytes.isValidUtf8())
            throw FormatException(QStringLiteral("The answer is not valid %1 text").arg(QString::fromLatin1(charset)));
        return parseJson(bytes, [this] { return QString::fromUtf8(bytes.left(240)).left(60); });
    }
    return ApiClient::decodeJson(text());
}

QJsonObject ApiResponse::object() const
{
    const QJsonValue value = json();
    if (!value.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object in the answer, got %1").arg(kindOfJson(value)));
    return value.toObject();
}

QJsonArray ApiResponse::array() const
{
    const QJsonValue value = json();
    if (!value.isArray())
        throw FormatException(QStringLiteral("Expected a JSON array in the answer, got %1").arg(kindOfJson(value)));
    return value.toArray();
}

QList<QJsonObject> ApiResponse::objects() const
{
    return ApiClient::objectsOf(array());
}

// ---- ApiClient ----

QString ApiClient::defaultBaseUrl()
{
    return QStringLiteral("http://") + QString::fromUtf8(BuildConfig::defaultServerHost) + QStringLiteral(":4000/api");
}

QString ApiClient::baseUrl()
{
    return state().baseUrl;
}
std::optional<QString> ApiClient::token()
{
    return state().token;
}
std::optional<QString> ApiClient::currentDatabase()
{
    return state().currentDatabase;
}
QStringList ApiClient::savedServers()
{
    return state().savedServers;
}

QCoro::Task<void> ApiClient::init()
{
    const std::shared_ptr<SecretStore> secrets = SecretStore::instance();
    state().token = co_await secrets->read(tokenKey);
    const std::optional<QString> stored = Preferences::instance().getString(serverUrlKey);
    const QString normalized = stored ? normalizeServerUrl(*stored) : QString();
    state().baseUrl = normalized.isEmpty() ? defaultBaseUrl() : normalized;
    co_await loadSavedServers();
}

QString ApiClient::normalizeServerUrl(const QString &url)
{
    return normalizeServerUrl(url, QString::fromUtf8(BuildConfig::tunnelDomainSuffix));
}

QString ApiClient::normalizeServerUrl(const QString &url, const QString &tunnelSuffixSetting)
{
    QString text = url.trimmed();
    if (text.isEmpty()) return text;
    if (!text.contains(QStringLiteral("://"))) text = QStringLiteral("http://") + text;

    // Only an address that parses to an HTTP scheme and a host is kept; anything else is
    // refused (an empty result) rather than passed on in a form that would change again on
    // the next start or reach no server.
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return QString();
    int port = parsed.port(-1);
    if ((scheme == QStringLiteral("http") && port == 80) || (scheme == QStringLiteral("https") && port == 443))
        port = -1;
    const QString tunnelSuffix = tunnelSuffixSetting.toLower();
    if (!tunnelSuffix.isEmpty() && parsed.host().toLower().endsWith(tunnelSuffix)) port = -1;
    // Rebuilt by QUrl itself, so that an IPv6 address keeps its brackets and its zone id
    // its encoding ("%25eth0").
    QUrl rebuilt;
    rebuilt.setScheme(scheme);
    rebuilt.setHost(parsed.host());
    rebuilt.setPort(port);
    rebuilt.setPath(QStringLiteral("/api"));
    return rebuilt.toString();
}

QCoro::Task<void> ApiClient::setServerUrl(QString url)
{
    const QString normalized = normalizeServerUrl(url);
    if (normalized.isEmpty()) throw ApiException(invalidAddressText);
    Preferences &preferences = Preferences::instance();
    preferences.setString(serverUrlKey, normalized);
    preferences.setBool(configuredKey, true);
    state().baseUrl = normalized;
    QStringList saved = preferences.getStringList(savedServersKey).value_or(QStringList());
    if (!saved.contains(normalized)) {
        saved.append(normalized);
        preferences.setStringList(savedServersKey, saved);
    }
    co_return;
}

QCoro::Task<bool> ApiClient::isServerUrlConfigured()
{
    co_return Preferences::instance().getBool(configuredKey) == true;
}

QCoro::Task<void> ApiClient::loadSavedServers()
{
    Preferences &preferences = Preferences::instance();
    state().savedServers = preferences.getStringList(savedServersKey).value_or(QStringList());
    if (state().savedServers.isEmpty() && !state().baseUrl.isEmpty()) {
        state().savedServers.append(state().baseUrl);
        preferences.setStringList(savedServersKey, state().savedServers);
    }
    co_return;
}

QCoro::Task<QJsonObject> ApiClient::testServerConnection(QString url)
{
    const auto result = [](bool success, const QString &message) {
        return QJsonObject{{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
    };
    if (url.trimmed().isEmpty()) co_return result(false, QStringLiteral("الرجاء إدخال عنوان السيرفر"));
    const QString normalized = normalizeServerUrl(url);
    if (normalized.isEmpty()) co_return result(false, invalidAddressText);

    QString lastMessage;
    const QStringList probes{QStringLiteral("/ping"), QStringLiteral("/demo/ping")};
    for (const QString &probe : probes) {
        try {
            ApiRequest request = ApiRequest::absolute(HttpMethod::Get, normalized + probe);
            request.headers(HeaderSet::None).acceptAny().deadline(5000);
            const ApiResponse response = co_await send(std::move(request));
            if (response.status == 200) co_return result(true, QStringLiteral("تم الاتصال بنجاح"));
            if (response.status == 401) co_return result(true, QStringLiteral("تم الاتصال بنجاح (يتطلب تسجيل الدخول)"));
            lastMessage = QStringLiteral("السيرفر يرد بحالة: ") + QString::number(response.status);
        } catch (const AppException &e) {
            lastMessage = QStringLiteral("تعذر الاتصال: ") + e.message();
        } catch (const std::exception &e) {
            lastMessage = QStringLiteral("تعذر الاتصال: ") + QString::fromLocal8Bit(e.what());
        }
    }
    co_return result(false, lastMessage);
}

// GCC 12 cannot keep array temporaries (initializer lists, literals) alive across a
// co_await inside one expression, so arguments are built in locals first.
QCoro::Task<AppUser> ApiClient::login(QString username, QString password)
{
    const QString url = state().baseUrl + QStringLiteral("/auth/login");
    // The debug console gets the address and the user name, never the password or token.
    qDebug().noquote() << "===== NORMAL LOGIN API =====";
    qDebug().noquote() << "Calling: " + url;
    qDebug().noquote() << "username: " + username;
    const QString sending = QStringLiteral("SENDING");
    co_await FileLogger::logLogin(url, username, sending);

    std::exception_ptr failure;
    QString errorText;
    try {
        const JsonWrite::Object credentials{{QStringLiteral("username"), username},
                                            {QStringLiteral("password"), password}};
        ApiRequest request = ApiRequest::absolute(HttpMethod::Post, url);
        request.headers(HeaderSet::ContentTypeOnly)
            .body(credentials)
            .acceptAny()
            .failure(QStringLiteral("Login failed"), FailureText::MessageBody);
        const ApiResponse response = co_await send(request);
        if (response.status != 200) {
            const QString body = response.text();
            const QString status = QStringLiteral("FAILED HTTP ") + QString::number(response.status);
            co_await FileLogger::logLogin(url, username, status, body);
            // The user sees the server's own words or a short sentence, never a page's markup.
            throw ApiException(refusalText(request, response));
        }
        const QJsonObject answer = response.object();
        const QJsonValue tokenValue = answer.value(QStringLiteral("token"));
        if (tokenValue.isUndefined() || tokenValue.isNull()) {
            state().token.reset();
            throw FormatException(QStringLiteral("The login answer holds no \"token\""));
        }
        if (!tokenValue.isString()) throw FormatException(QStringLiteral("The login answer's \"token\" is not a text"));
        const QString token = tokenValue.toString();
        state().token = token;
        state().currentDatabase = extractDatabase(token);
        const std::shared_ptr<SecretStore> secrets = SecretStore::instance();
        co_await secrets->write(tokenKey, token);
        const QJsonValue userValue = answer.value(QStringLiteral("user"));
        if (!userValue.isObject())
            throw FormatException(QStringLiteral("The login answer's \"user\" is not a JSON object"));
        const AppUser user = AppUser::fromMap(userValue.toObject());
        const QString success = QStringLiteral("SUCCESS");
        const QString summary = QStringLiteral("User: ") + user.username + QStringLiteral(", Role: ") + user.role;
        co_await FileLogger::logLogin(url, username, success, summary);
        co_return user;
    } catch (const AppException &e) {
        failure = std::current_exception();
        errorText = e.kindName() + QStringLiteral(": ") + e.message();
    } catch (const std::exception &e) {
        failure = std::current_exception();
        errorText = QStringLiteral("std::exception: ") + QString::fromLocal8Bit(e.what());
    }
    // Waiting is not allowed inside a handler, so the block is written here.
    const QString stack = QStringLiteral("at ApiService::login (POST ") + url + QLatin1Char(')');
    const QString status = QStringLiteral("EXCEPTION");
    co_await FileLogger::logLogin(url, username, status, std::nullopt, errorText, stack);
    std::rethrow_exception(failure);
}

std::optional<QString> ApiClient::extractDatabase(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2) return std::nullopt;
    // Both alphabets, with the padding the compact form leaves out.
    QByteArray payload = parts.at(1).toLatin1();
    if (parts.at(1).size() != payload.size()) return std::nullopt;
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue database = document.object().value(QStringLiteral("database"));
    if (!database.isString()) return std::nullopt;
    return database.toString();
}

QCoro::Task<void> ApiClient::logout()
{
    state().token.reset();
    state().currentDatabase.reset();
    const std::shared_ptr<SecretStore> secrets = SecretStore::instance();
    co_await secrets->remove(tokenKey);
}

QCoro::Task<QList<AppUser>> ApiClient::getUsers()
{
    const ApiResponse response =
        co_await send(ApiRequest::get(QStringLiteral("/users")).failure(QStringLiteral("Failed to load users")));
    co_return readList<AppUser>(response.array());
}

QCoro::Task<void> ApiClient::addUser(AppUser user)
{
    co_await send(ApiRequest::post(QStringLiteral("/users"))
                      .body(user.toJson())
                      .accept(201)
                      .createsRecord()
                      .failure(QStringLiteral("Failed to add user")));
}

QCoro::Task<void> ApiClient::updateUser(AppUser user)
{
    co_await send(ApiRequest::put(QStringLiteral("/users/") + pathSegment(user.id))
                      .body(user.toJson())
                      .failure(QStringLiteral("Failed to update user")));
}

QCoro::Task<void> ApiClient::deleteUser(QString id)
{
    co_await send(
        ApiRequest::del(QStringLiteral("/users/") + pathSegment(id)).failure(QStringLiteral("Failed to delete user")));
}

QMap<QString, QString> ApiClient::headers()
{
    QMap<QString, QString> result{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
    if (state().token) result.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *state().token);
    return result;
}

int ApiClient::silenceLimit()
{
    return silenceLimitMs.load();
}

void ApiClient::setSilenceLimit(int milliseconds)
{
    silenceLimitMs = milliseconds;
}

QString ApiClient::refusalText(const ApiRequest &request, const ApiResponse &response)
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

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    return send(std::move(request), static_cast<ListStream *>(nullptr));
}

QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request, ListStream *stream)
{
    const UnderWay underWay;
    // Qt decodes "%2E" and then resolves dot segments, so an id "." or ".." would reach
    // another resource however it is encoded: refuse it before anything is sent.
    if (!request.isAbsolute()) {
        const QStringList segments = request.path().section(QLatin1Char('?'), 0, 0).split(QLatin1Char('/'));
        for (const QString &segment : segments) {
            const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
            if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
                throw ApiException(request.failureMessage());
        }
    }
    const QList<int> &accepted = request.acceptedStatuses();
    const int attempts = request.isCreate() ? kCreateAttempts : 1;
    // Only a single attempt's bytes may go to a stream.
    ListStream *const attemptStream = request.isCreate() ? nullptr : stream;
    // The tries of a create share one silence limit: a connection that broke after a long
    // wait leaves the next try only what is left of it (the short pauses between tries aside).
    const int silenceMs = request.silenceMs() > 0 ? request.silenceMs() : silenceLimit();
    qint64 waited = 0;
    std::exception_ptr unknownOutcome;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A create is only sent again because its id makes a second copy impossible.
        int silenceLeft = 0;
        if (attempt > 0) {
            silenceLeft = int(silenceMs - waited);
            if (silenceLeft <= 0) break;
            const Pause pause{attempt == 1 ? 250 : 1000};
            co_await pause;
        }
        // A time-out is not caught: the server took the request and said nothing, and asking
        // it again would only wait as long again.
        ApiResponse response;
        QElapsedTimer tried;
        tried.start();
        try {
            response = co_await exchange(request, attemptStream, silenceLeft);
        } catch (const TransportException &) {
            unknownOutcome = std::current_exception();
        }
        waited += tried.elapsed();
        if (!request.isCreate() && unknownOutcome) std::rethrow_exception(unknownOutcome);
        if (response.status == 0) continue; // no answer: tried again above
        if (request.isCreate() && fromGateway(response.status)) {
            unknownOutcome = std::make_exception_ptr(ApiException(refusalText(request, response)));
            continue;
        }
        if (request.isCreate() && alreadyStored(response) && !accepted.isEmpty()) {
            // An earlier attempt (or an earlier save of this record) was committed.
            response.status = accepted.first();
            co_return response;
        }
        if (!accepted.isEmpty() && !accepted.contains(response.status))
            throw ApiException(refusalText(request, response));
        co_return response;
    }
    std::rethrow_exception(unknownOutcome);
}

QCoro::Task<ApiResponse> ApiClient::exchange(const ApiRequest &request, ListStream *stream, int silenceLeftMs)
{
    // Address and headers are fixed now, before the first wait.
    const QString address = request.isAbsolute() ? request.path() : state().baseUrl + request.path();
    QNetworkRequest netRequest{QUrl(address)};
    QMap<QString, QString> chosen;
    switch (request.headerSet()) {
    case HeaderSet::Standard: chosen = headers(); break;
    case HeaderSet::ContentTypeOnly:
        chosen.insert(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
        break;
    case HeaderSet::None: break;
    case HeaderSet::OctetStream:
        chosen = headers();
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
    // Aborting a reply closes its connection only; the manager's other connections stay.
    // Which of our limits aborted it: 1 the deadline, 2 the silence limit.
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
    const int silenceMs = request.silenceMs() > 0 ? request.silenceMs() : silenceLimit();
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

    co_await reply;
    if (deadline) deadline->stop();
    silence->stop();

    ApiResponse response;
    std::exception_ptr failure;
    try {
        const QNetworkReply::NetworkError error = reply->error();
        // Qt reports its own transfer time-out and an abort alike as OperationCanceledError;
        // we abort only when our deadline passed, so both mean a time-out.
        if (*limitPassed || error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
            if (*limitPassed == 0) throw TimeoutException(QStringLiteral("انتهت مهلة انتظار رد السيرفر"));
            const int limit = *limitPassed == 1 ? request.deadlineMs() : silenceMs;
            throw TimeoutException(QStringLiteral("لم يرد السيرفر خلال %1 ثانية").arg(secondsText(limit)));
        }
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusAttribute.isValid() || !isHttpAnswer(error)) throw TransportException(reply->errorString());

        response.status = statusAttribute.toInt();
        if (!stream || !stream->take(true)) {
            takeAvailable(reply, *body);
            if (!reply->atEnd()) body->append(reply->readAll());
        }
        if (stream) stream->finish();
        body->squeeze(); // what doubling reserved beyond the end
        response.bytes = std::move(*body);
        if (std::optional<QList<JsonElements::Range>> ranges = splitter->finish(response.bytes))
            response.elements = std::make_shared<const ApiResponse::Elements>(
                ApiResponse::Elements{response.bytes.constData(), response.bytes.size(), std::move(*ranges)});
        response.contentType = reply->rawHeader("Content-Type");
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

void ApiClient::closeIdleConnections()
{
    sharedManager()->clearConnectionCache();
}

int ApiClient::requestsUnderWay()
{
    return apiRequestsUnderWay.load();
}

ApiClient::UnderWay::UnderWay()
{
    ++apiRequestsUnderWay;
}

ApiClient::UnderWay::~UnderWay()
{
    --apiRequestsUnderWay;
}

QString ApiClient::pathSegment(const QString &segment)
{
    // A whole "." or ".." segment survives no encoding (URLs read "%2E" as "."); send()
    // refuses such paths.
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QJsonValue ApiClient::decodeJson(const QString &text)
{
    return parseJson(text.toUtf8(), [&text] { return text.left(60); });
}

void ApiClient::throwIfNotObject(const QJsonValue &value, int index)
{
    if (!value.isObject())
        throw FormatException(QStringLiteral("Expected a JSON object at position %1 of the list, got %2")
                                  .arg(index)
                                  .arg(kindOfJson(value)));
}

QJsonArray ApiClient::takeArray(ApiResponse &response)
{
    QJsonArray array = response.array();
    response.bytes = QByteArray();
    return array;
}

std::optional<QList<ApiClient::Piece>> ApiClient::piecesOf(const ApiResponse &response, qsizetype pieceBytes)
{
    // Only where json() would parse the bytes as they came.
    const QByteArray &bytes = response.bytes;
    const QByteArray charset = charsetOf(response.contentType);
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

bool ApiClient::pieceIsUtf8(QByteArrayView bytes, const Piece &piece)
{
    return bytes.sliced(piece.begin, piece.end - piece.begin).isValidUtf8();
}

std::optional<QJsonArray> ApiClient::parsePiece(QByteArrayView bytes, const Piece &piece, QByteArray &scratch)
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

// ---- ApiClient::ListStream ----

namespace {
// The blocks of pieces read, while any list arrives.
struct PieceBlocks
{
    // Enough for the pieces waiting to be read on two streams at once.
    static constexpr size_t kKeptAtMost = 32;
    std::mutex mutex;
    std::vector<QByteArray> blocks;
    int streams = 0;
};

PieceBlocks &pieceBlocks()
{
    static PieceBlocks blocks;
    return blocks;
}
} // namespace

QByteArray ApiClient::pieceBlock(qsizetype capacity)
{
    PieceBlocks &kept = pieceBlocks();
    QByteArray block;
    {
        const std::lock_guard lock(kept.mutex);
        if (!kept.blocks.empty()) {
            block = std::move(kept.blocks.back());
            kept.blocks.pop_back();
        }
    }
    block.resize(0);
    block.reserve(capacity);
    return block;
}

void ApiClient::pieceBlockRead(QByteArray block)
{
    // Shared or outsized blocks go: a block is taken again for a piece of the usual size.
    if (!block.isDetached() || block.capacity() > 2 * (kListPieceBytes + ListStream::kStep)) return;
    PieceBlocks &kept = pieceBlocks();
    const std::lock_guard lock(kept.mutex);
    if (kept.streams > 0 && kept.blocks.size() < PieceBlocks::kKeptAtMost) kept.blocks.push_back(std::move(block));
}

ApiClient::ListStream::ListStream(qsizetype pieceBytes, std::function<void(ArrivedPiece)> deliver)
    : m_pieceBytes(qMax<qsizetype>(1, pieceBytes)), m_deliver(std::move(deliver))
{
    PieceBlocks &kept = pieceBlocks();
    const std::lock_guard lock(kept.mutex);
    ++kept.streams;
}

ApiClient::ListStream::~ListStream()
{
    std::vector<QByteArray> gone;
    PieceBlocks &kept = pieceBlocks();
    {
        const std::lock_guard lock(kept.mutex);
        if (--kept.streams == 0) gone.swap(kept.blocks);
    }
}

void ApiClient::ListStream::attach(QNetworkReply *reply, QList<int> accepted, std::shared_ptr<QByteArray> body)
{
    m_reply = reply;
    m_accepted = std::move(accepted);
    m_body = std::move(body);
}

bool ApiClient::ListStream::take(bool last)
{
    QNetworkReply *const reply = m_reply.data();
    if (m_mode == Mode::Whole || !reply) return false;
    if (m_mode == Mode::Undecided) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QByteArray charset = charsetOf(reply->rawHeader("Content-Type"));
        if (!status.isValid() || !m_accepted.contains(status.toInt())
            || QStringConverter::encodingForName(charset.constData()) != QStringConverter::Utf8) {
            m_mode = Mode::Whole;
            return false;
        }
        m_mode = Mode::Streaming;
        m_current = pieceBlock(m_pieceBytes + kStep);
    }
    for (qint64 available = reply->bytesAvailable(); available > 0; available = reply->bytesAvailable()) {
        if (!last && !m_broken && m_waiting >= kWaitingAtMost) {
            // Woken by the reading thread that brings the bytes waiting under kReadOnBelow, unless
            // they fell so far already.
            m_paused = true;
            if (m_waiting >= kReadOnBelow) break;
            m_paused = false;
        }
        const qint64 step = qMin(available, kStep);
        const qsizetype held = m_current.size();
        m_current.resize(held + step);
        const qint64 read = reply->read(m_current.data() + held, step);
        m_current.resize(held + qMax<qint64>(read, 0));
        if (read <= 0) break;
        // After a fault the rest is only kept, to be read whole.
        if (m_broken) continue;
        m_splitter.feed(m_current);
        if (m_splitter.failed()) {
            if (m_pieces == 0) {
                // No array (an object, a byte-order mark): read whole, every byte still here.
                *m_body = std::move(m_current);
                m_mode = Mode::Whole;
                return false;
            }
            m_broken = true;
            continue;
        }
        cut(false);
    }
    return true;
}

void ApiClient::ListStream::finish()
{
    m_reply = nullptr;
    if (m_mode != Mode::Streaming || m_broken) return;
    if (m_splitter.closed()) {
        cut(true);
        return;
    }
    if (m_pieces == 0) {
        *m_body = std::move(m_current);
        m_mode = Mode::Whole;
        return;
    }
    m_broken = true;
}

void ApiClient::ListStream::pieceRead(qsizetype bytes)
{
    if ((m_waiting -= bytes) < kReadOnBelow && m_paused.exchange(false))
        QMetaObject::invokeMethod(
            &m_waker, [this] { take(); }, Qt::QueuedConnection);
}

void ApiClient::ListStream::cut(bool last)
{
    const QList<JsonElements::Range> &found = m_splitter.found();
    while (!found.isEmpty()) {
        // As piecesOf cuts: up to m_pieceBytes and kListPieceElements, one element at least.
        const qsizetype begin = found.first().begin;
        qsizetype count = 1;
        while (count < found.size() && count < kListPieceElements && found.at(count).end - begin <= m_pieceBytes)
            ++count;
        // The element after the last found may still join this piece.
        if (count == found.size() && count < kListPieceElements && !last) return;
        const qsizetype end = found.at(count - 1).end;
        QByteArray rest = pieceBlock(m_pieceBytes + kStep);
        rest.append(m_current.constData() + end, m_current.size() - end);
        ArrivedPiece piece{std::exchange(m_current, std::move(rest)), Piece{begin, end, count}};
        m_splitter.drop(end, count);
        ++m_pieces;
        m_waiting += piece.bytes.size();
        m_deliver(std::move(piece));
    }
}

namespace {
struct ListReaderSets
{
    ListReaderSets()
    {
        for (QThreadPool &pool : pools) {
            pool.setMaxThreadCount(qMax(QThread::idealThreadCount(), ApiClient::kListReadHelpers + 1));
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

ListLengths &listLengths()
{
    static ListLengths lengths;
    return lengths;
}
} // namespace

qsizetype ApiClient::listLength(const QString &path)
{
    ListLengths &known = listLengths();
    const std::lock_guard lock(known.mutex);
    return known.lengths.value(path, 0);
}

void ApiClient::noteListLength(const QString &path, qsizetype length)
{
    ListLengths &known = listLengths();
    const std::lock_guard lock(known.mutex);
    if (known.lengths.size() >= ListLengths::kAtMost && !known.lengths.contains(path)) known.lengths.clear();
    known.lengths.insert(path, length);
}

QThreadPool *ApiClient::listReaders()
{
    ListReaderSets &sets = listReaderSets();
    return &sets.pools[size_t(sets.current.load())];
}

void ApiClient::turnListReaders()
{
    ListReaderSets &sets = listReaderSets();
    sets.current.store(1 - sets.current.load());
}

void ApiClient::runOnIdleThreads(const std::function<void()> &work, int helpers)
{
    QThreadPool *pool = listReaders();
    QSemaphore finished;
    int started = 0;
    while (started < helpers && pool->tryStart([&work, &finished] {
        work();
        finished.release();
    }))
        ++started;
    work();
    finished.acquire(started);
}

QList<QJsonObject> ApiClient::objectsOf(const QJsonArray &array)
{
    QList<QJsonObject> result;
    result.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        throwIfNotObject(array.at(i), i);
        result.append(array.at(i).toObject());
    }
    return result;
}

void ApiClient::adviseHugePagesOfBlock(const void *start, std::size_t bytes)
{
    LargeBlocks::adviseHugePagesOfBlock(start, bytes);
}

int ApiClient::intField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        throw FormatException(QStringLiteral("Expected an integer under \"%1\", got %2").arg(key, kindOfJson(value)));
    return int(number);
}

bool ApiClient::keysNeedRenaming(const JsonRead::Layout &layout)
{
    return hasServerSpelling(layout);
}

QJsonObject ApiClient::normalizeKeys(const QJsonObject &source)
{
    // Answers mostly hold the application's spellings already: then the object itself is
    // handed on (shared, not copied), which spares rebuilding every record of a long list,
    // and its layout is remembered for the reader that reads it next.
    const std::shared_ptr<const JsonRead::Layout> layout = JsonRead::Layout::of(source, true);
    if (!hasServerSpelling(*layout)) return source;
    const QHash<QString, QString> &names = serverKeyNames();
    // QJsonObject keeps its keys sorted, so the server's order is already gone here. When a
    // key and its target spelling both arrive, the one that sorts later wins (for example
    // "clientid" over "clientId", but "multiplyBy" over "currencyrate").
    QJsonObject result;
    for (auto it = source.begin(); it != source.end(); ++it) {
        const QString key = names.value(it.key(), it.key());
        result.insert(key, it.value());
    }
    return result;
}
