#pragma once
// The server this program talks to, as the start gate and the settings screens see it: the
// address the client holds, whether the user confirmed one, setting a new one, and the saved
// addresses. The client keeps these process-wide (services/api_session.h); this store is
// how screens reach them.
// It keeps nothing: screens may not include the REST client (lint.IncludeLayers), this is their way to it.
#include <QCoroTask>
#include <QString>

class ServerProvider
{
public:
    ServerProvider() = delete;

    // The server address requests go to.
    static QString baseUrl();
    static QCoro::Task<bool> isServerUrlConfigured();
    // Normalises, stores and confirms the address and makes it the one requests go to;
    // ApiException for an address that is refused.
    static QCoro::Task<void> setServerUrl(QString url);
    // Reads the saved addresses for the client.
    static QCoro::Task<void> loadSavedServers();
};
