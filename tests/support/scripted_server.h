#pragma once
// A scripted HTTP server on 127.0.0.1 for wire tests: records every request and answers
// what the test scripts. Runs in its own thread; unscripted requests get 404.
#include <QByteArray>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <memory>
#include <optional>

namespace TestSupport {

struct ScriptedResponse
{
    int status = 200;
    QByteArray body;
    // Named with its charset, as the stand-in server names it: the server library compresses a
    // body of exactly "application/json" with Brotli at its slowest setting (seconds for a few
    // megabytes), which made tests of large answers as slow as the machine is loaded.
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0; // wait before answering
    bool noAnswer = false; // hold the connection until the server stops
    // Sent as the answer's "Content-Encoding"; the body is then already encoded and goes out
    // as given.
    QByteArray contentEncoding;
};

struct RecordedRequest
{
    QString method;
    QString path; // path with the query, as sent
    QString target; // the request target exactly as on the wire (percent-encoding kept)
    QMap<QString, QString> headers; // names in lower case
    QByteArray body;
    int remotePort = -1; // the client's port: differs per connection
    bool hasHeader(const QString &name) const { return headers.contains(name.toLower()); }
    QString header(const QString &name) const { return headers.value(name.toLower()); }
};

class ScriptedServer
{
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;
    // origin() + "/api"
    QString apiBase() const;

    // Queue an answer for METHOD PATH (path without the query is also matched). Answers
    // queued for one route are used in order; the last one repeats.
    void script(const QString &method, const QString &path, ScriptedResponse response);
    void script(const QString &method, const QString &path, int status, const QByteArray &body = {},
                const QByteArray &contentType = "application/json; charset=utf-8");
    // Answer for any route not scripted (default: 404 with an empty body).
    void setFallback(ScriptedResponse response);
    // More headers on every answer for PATH (without the query), e.g. {"Connection", "close"}.
    void addAnswerHeader(const QString &path, const QByteArray &name, const QByteArray &value);

    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    void clear();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Bodies for scripted answers.
inline QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// The bytes in gzip form (RFC 1952), as a server sends a compressed answer.
QByteArray gzip(const QByteArray &bytes);

// A token whose payload carries the given "database" claim (none: no claim).
inline QString tokenFor(const std::optional<QString> &database)
{
    QJsonObject payload{{QStringLiteral("sub"), QStringLiteral("u1")}};
    if (database) payload.insert(QStringLiteral("database"), *database);
    const auto part = [](const QJsonObject &o) {
        return QString::fromLatin1(QJsonDocument(o)
                                       .toJson(QJsonDocument::Compact)
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return part(QJsonObject{{QStringLiteral("alg"), QStringLiteral("HS256")}}) + QLatin1Char('.') + part(payload)
           + QStringLiteral(".c2ln");
}

// An address on 127.0.0.1 where nothing listens.
inline QString unreachableApiBase()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api").arg(port);
}

// Queues a successful login of user "admin" with the role and permission keys given, and a
// token that names the database (none: no claim). The server answers a route's queue in
// order, so queue every login of a test first.
inline void scriptLogin(ScriptedServer &server, const QString &role, const QStringList &permissions,
                        const std::optional<QString> &database = QStringLiteral("db1"),
                        const QString &displayName = QStringLiteral("مدير النظام"))
{
    const QJsonObject user{
        {QStringLiteral("id"), QStringLiteral("u1")},
        {QStringLiteral("username"), QStringLiteral("admin")},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("role"), role},
        {QStringLiteral("isActive"), 1},
        {QStringLiteral("permissions"),
         QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(permissions)).toJson(QJsonDocument::Compact))},
    };
    server.script(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), 200,
                  json(QJsonObject{{QStringLiteral("token"), tokenFor(database)}, {QStringLiteral("user"), user}}));
}

// The requests made since an earlier count of them, as "METHOD path".
inline QStringList requestsSince(const ScriptedServer &server, qsizetype mark)
{
    QStringList lines;
    const auto requests = server.requests();
    for (qsizetype i = mark; i < requests.size(); ++i)
        lines << requests.at(i).method + QLatin1Char(' ') + requests.at(i).path;
    return lines;
}

} // namespace TestSupport
