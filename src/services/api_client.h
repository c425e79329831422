#pragma once
// Core of the REST client: process-wide state, addresses, headers, the shared request
// path and the key normalisation. The resource operations live in ApiService
// (services/api_service.h), which derives from this class so that every static member is
// reachable as ApiService::name.
#include <QJsonObject>
#include <QString>

class ApiClient
{
public:
    ApiClient() = delete;

    // Renames the server's all-lower-case keys to the application's camelCase keys.
    // Nested maps and lists are left as they are.
    static QJsonObject normalizeKeys(const QJsonObject &source);
};
