/*
 * Restores, checks and changes the login state and the server address, which live in the one
 * SessionState object that the transport reads when it builds a request. init() fills it at start:
 * the token, then the address, then the saved list, which may need that address. setServerUrl()
 * and testServerConnection() both put the typed address through normalizeServerUrl(), but only the
 * first stores it. login() sets the token and the database name read from it in memory, then
 * writes the token to the secret store; logout() clears all three.
 */
#include "services/api_session.h"

#include "build_config.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "services/api_transport.h"
#include "services/file_logger.h"
#include "services/list_readers.h"
#include "services/session_state.h"

#include <QDebug>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

namespace {
// Returned by reference, so an assignment through it changes what the transport reads for its next
// request.
SessionState &state()
{
    return SessionState::instance();
}

// The token is kept under its key in the secret store, the other three values in the preferences.
// Renaming a key would make what is already stored under it unfindable.
const QString tokenKey = QStringLiteral("auth_token");
const QString serverUrlKey = QStringLiteral("server_url");
const QString configuredKey = QStringLiteral("server_url_configured");
const QString savedServersKey = QStringLiteral("saved_servers");
const QString invalidAddressText = QStringLiteral("عنوان السيرفر غير صالح");
} // namespace

QString ApiSession::defaultBaseUrl()
{
    return SessionState::defaultBaseUrl();
}

QString ApiSession::baseUrl()
{
    return state().baseUrl;
}
std::optional<QString> ApiSession::token()
{
    return state().token;
}
std::optional<QString> ApiSession::currentDatabase()
{
    return state().currentDatabase;
}
QStringList ApiSession::savedServers()
{
    return state().savedServers;
}

QCoro::Task<void> ApiSession::init()
{
    const std::shared_ptr<SecretStore> secrets = SecretStore::instance();
    state().token = co_await secrets->read(tokenKey);
    const std::optional<QString> stored = Preferences::instance().getString(serverUrlKey);
    // The stored address is checked again at each start. One that is refused comes back empty and
    // the built-in address is used in its place, while the stored "server_url" stays as it was.
    const QString normalized = stored ? normalizeServerUrl(*stored) : QString();
    state().baseUrl = normalized.isEmpty() ? defaultBaseUrl() : normalized;
    // Has to come after the base address is set, because an empty saved list is filled from it.
    co_await loadSavedServers();
}

QString ApiSession::normalizeServerUrl(const QString &url)
{
    return normalizeServerUrl(url, QString::fromUtf8(BuildConfig::tunnelDomainSuffix));
}

QString ApiSession::normalizeServerUrl(const QString &url, const QString &tunnelSuffixSetting)
{
    QString text = url.trimmed();
    if (text.isEmpty()) return text;
    // Looks for "://" because "localhost:4000" has a colon too, and a URL parser would take
    // "localhost" for its scheme.
    if (!text.contains(QStringLiteral("://"))) text = QStringLiteral("http://") + text;

    // Only an address that parses to an HTTP scheme and a host is kept; anything else is
    // refused (an empty result) rather than passed on in a form that would change again on
    // the next start or reach no server.
    const QUrl parsed(text, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty()
        || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return QString();
    // -1 stands for no port, both here and in setPort() below, which then leaves it out of the
    // text.
    int port = parsed.port(-1);
    if ((scheme == QStringLiteral("http") && port == 80) || (scheme == QStringLiteral("https") && port == 443))
        port = -1;
    const QString tunnelSuffix = tunnelSuffixSetting.toLower();
    // The test for an empty suffix is needed: each host ends with the empty text, so without it
    // all would lose their port.
    if (!tunnelSuffix.isEmpty() && parsed.host().toLower().endsWith(tunnelSuffix)) port = -1;
    // Rebuilt by QUrl itself, so that an IPv6 address keeps its brackets and its zone id
    // its encoding ("%25eth0").
    QUrl rebuilt;
    // Only scheme, host and port are carried over; a user name, query or fragment in the typed
    // address falls away.
    rebuilt.setScheme(scheme);
    rebuilt.setHost(parsed.host());
    rebuilt.setPort(port);
    rebuilt.setPath(QStringLiteral("/api"));
    return rebuilt.toString();
}

QCoro::Task<void> ApiSession::setServerUrl(QString url)
{
    const QString normalized = normalizeServerUrl(url);
    // Thrown before anything is written, so a refused address leaves preferences and memory as
    // they were.
    if (normalized.isEmpty()) throw ApiException(invalidAddressText);
    Preferences &preferences = Preferences::instance();
    preferences.setString(serverUrlKey, normalized);
    preferences.setBool(configuredKey, true);
    state().baseUrl = normalized;
    // Only the stored list grows here; savedServers() shows the new address after the next
    // loadSavedServers().
    QStringList saved = preferences.getStringList(savedServersKey).value_or(QStringList());
    if (!saved.contains(normalized)) {
        saved.append(normalized);
        preferences.setStringList(savedServersKey, saved);
    }
    co_return;
}

QCoro::Task<bool> ApiSession::isServerUrlConfigured()
{
    co_return Preferences::instance().getBool(configuredKey) == true;
}

QCoro::Task<void> ApiSession::loadSavedServers()
{
    Preferences &preferences = Preferences::instance();
    state().savedServers = preferences.getStringList(savedServersKey).value_or(QStringList());
    // On a first start the list becomes the base address alone and is written back, so the next
    // start finds it stored.
    if (state().savedServers.isEmpty() && !state().baseUrl.isEmpty()) {
        state().savedServers.append(state().baseUrl);
        preferences.setStringList(savedServersKey, state().savedServers);
    }
    co_return;
}

QCoro::Task<QJsonObject> ApiSession::testServerConnection(QString url)
{
    const auto result = [](bool success, const QString &message) {
        return QJsonObject{{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
    };
    // Tested before normalizing, which gives an empty text for blank and for refused input alike;
    // the two get different messages.
    if (url.trimmed().isEmpty()) co_return result(false, QStringLiteral("الرجاء إدخال عنوان السيرفر"));
    const QString normalized = normalizeServerUrl(url);
    if (normalized.isEmpty()) co_return result(false, invalidAddressText);

    QString lastMessage;
    // The normalized address ends in "/api", so the first probe is ".../api/ping". A 404 there
    // moves on to the second; if both run into their deadline, the caller waits about 10 seconds.
    const QStringList probes{QStringLiteral("/ping"), QStringLiteral("/demo/ping")};
    for (const QString &probe : probes) {
        try {
            ApiRequest request = ApiRequest::absolute(HttpMethod::Get, normalized + probe);
            // Without headers the session's token is not sent to an address that is only being
            // tried. acceptAny() keeps send() from throwing on a 401, which the checks below count
            // as reachable.
            request.headers(HeaderSet::None).acceptAny().deadline(5000);
            const ApiResponse response = co_await ApiTransport::send(std::move(request));
            if (response.status == 200) co_return result(true, QStringLiteral("تم الاتصال بنجاح"));
            if (response.status == 401) co_return result(true, QStringLiteral("تم الاتصال بنجاح (يتطلب تسجيل الدخول)"));
            // Overwritten by the second probe, so the message returned is that of the last
            // failure.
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
QCoro::Task<AppUser> ApiSession::login(QString username, QString password)
{
    // Taken once, before the first wait, so the request and all log entries name the same address
    // even if the base address changes meanwhile.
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
        // ContentTypeOnly leaves out the token of an earlier login. acceptAny() lets a refused
        // answer come back here, where its body is logged before the throw.
        request.headers(HeaderSet::ContentTypeOnly)
            .body(credentials)
            .acceptAny()
            .failure(QStringLiteral("Login failed"), FailureText::MessageBody);
        // A full load follows a login: its reading threads ready their memory meanwhile.
        ListReaders::prepareForFirstLoad();
        // Passed as a copy, not moved, because refusalText() still needs the request's message and
        // failure mode.
        const ApiResponse response = co_await ApiTransport::send(request);
        if (response.status != 200) {
            const QString body = response.text();
            const QString status = QStringLiteral("FAILED HTTP ") + QString::number(response.status);
            co_await FileLogger::logLogin(url, username, status, body);
            // The user sees the server's own words or a short sentence, never a page's markup.
            throw ApiException(ApiTransport::refusalText(request, response));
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
        // None when the token has no readable payload; the login goes on without a database name.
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
        // The handlers only keep the exception and its text; both paths then meet at the log entry
        // below. A refused status therefore leaves two entries after "SENDING": "FAILED HTTP 401",
        // say, and "EXCEPTION".
        failure = std::current_exception();
        errorText = e.kindName() + QStringLiteral(": ") + e.message();
    } catch (const std::exception &e) {
        failure = std::current_exception();
        errorText = QStringLiteral("std::exception: ") + QString::fromLocal8Bit(e.what());
    }
    // Waiting is not allowed inside a handler, so the block is written here.
    const QString stack = QStringLiteral("at ApiSession::login (POST ") + url + QLatin1Char(')');
    const QString status = QStringLiteral("EXCEPTION");
    co_await FileLogger::logLogin(url, username, status, std::nullopt, errorText, stack);
    // Rethrows the original exception with its own type, so a caller can still tell a time-out
    // from a refusal.
    std::rethrow_exception(failure);
}

// Reads the second of the token's dot-separated parts as base64 of a JSON object. A payload of
// {"database":"a"} is 16 bytes, 22 characters without padding, so two "=" bring it to 24.
std::optional<QString> ApiSession::extractDatabase(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() < 2) return std::nullopt;
    // Both alphabets, with the padding the compact form leaves out.
    QByteArray payload = parts.at(1).toLatin1();
    if (parts.at(1).size() != payload.size()) return std::nullopt;
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    // Without the abort option Qt skips characters outside the alphabet and would return bytes for
    // a damaged payload.
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*decoded);
    // The decoder puts replacement characters for invalid bytes and goes on, so only this check
    // tells that the text was damaged.
    if (utf8.hasError()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue database = document.object().value(QStringLiteral("database"));
    if (!database.isString()) return std::nullopt;
    return database.toString();
}

QCoro::Task<void> ApiSession::logout()
{
    // Memory is cleared before the wait, so a request that starts while the stored token is being
    // deleted already goes without it. The server address and the saved list stay.
    state().token.reset();
    state().currentDatabase.reset();
    const std::shared_ptr<SecretStore> secrets = SecretStore::instance();
    co_await secrets->remove(tokenKey);
}
