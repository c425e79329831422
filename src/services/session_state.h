#pragma once
// The process-wide state every request reads: the server's base address, the bearer token and
// its database name, and the saved addresses. ApiSession writes it (start-up, the address,
// login, logout); the transport only reads it, so that it needs nothing of the session.
#include <QString>
#include <QStringList>
#include <optional>

struct SessionState
{
    QString baseUrl = defaultBaseUrl();
    std::optional<QString> token;
    std::optional<QString> currentDatabase;
    QStringList savedServers;

    static SessionState &instance();
    // "http://" + the built-in host + ":4000/api".
    static QString defaultBaseUrl();
};
