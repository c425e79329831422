#pragma once
// The client's session with its server: the process-wide state every request reads (the
// server address, the token and its database name, the saved addresses; kept in
// SessionState, which the transport reads), the start-up that restores it, the server
// address as the user sets and probes it, and login and logout.
#include "models/app_user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class ApiSession
{
public:
    ApiSession() = delete;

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

    // ---- the server address ----
    // Trims, adds "http://" when no scheme is given, keeps only scheme, host and a
    // non-default port (none for a tunnel host), and ends the address in exactly "/api".
    // An address that is no http or https address with a host gives an empty text. Applying
    // it again changes nothing.
    static QString normalizeServerUrl(const QString &url);
    // The same with a given tunnel-domain suffix in place of the build setting (tests).
    static QString normalizeServerUrl(const QString &url, const QString &tunnelSuffix);
    // Normalises and stores the address (throws ApiException when it is refused), marks it
    // confirmed, makes it the base address and adds it to "saved_servers" when it is new.
    static QCoro::Task<void> setServerUrl(QString url);
    static QCoro::Task<bool> isServerUrlConfigured();
    // Reads "saved_servers" into savedServers(); an empty list gets the base address.
    static QCoro::Task<void> loadSavedServers();
    // GET <address>/ping, then <address>/demo/ping, no headers, 5 seconds each; 200 or 401
    // is reachable. Keys "success" (bool) and "message" (text). Never throws.
    static QCoro::Task<QJsonObject> testServerConnection(QString url);

    // ---- login ----
    // POST /auth/login; keeps the token (memory and secret store) and its database name, and
    // logs every step. Throws ApiException "Login failed: " + body on a refused status.
    static QCoro::Task<AppUser> login(QString username, QString password);
    // The "database" claim of a token's payload; none on any fault. Never throws.
    static std::optional<QString> extractDatabase(const QString &token);
    // Forgets token and database name and deletes the stored token; no request.
    static QCoro::Task<void> logout();
};
