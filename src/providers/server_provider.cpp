/*
 * Hands each call straight to the process-wide ApiSession and returns its task unchanged, so a
 * failure surfaces where the caller awaits it.
 */
#include "providers/server_provider.h"

#include "services/api_session.h"

QString ServerProvider::baseUrl()
{
    return ApiSession::baseUrl();
}

QCoro::Task<bool> ServerProvider::isServerUrlConfigured()
{
    return ApiSession::isServerUrlConfigured();
}

QCoro::Task<void> ServerProvider::setServerUrl(QString url)
{
    return ApiSession::setServerUrl(std::move(url));
}

QCoro::Task<void> ServerProvider::loadSavedServers()
{
    return ApiSession::loadSavedServers();
}
