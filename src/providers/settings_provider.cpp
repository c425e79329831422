/*
 * Holds the login configuration as two strings that start at the built-in defaults and are
 * replaced once the server answers. Construction starts both reads; each runs to its first wait
 * and finishes later, in either order, and changed() tells listeners to read the fields again.
 */
#include "providers/settings_provider.h"

#include "build_config.h"
#include "models/printing_settings_model.h"
#include "providers/load_failures.h"
#include "services/api_service.h"

#include <QJsonObject>
#include <QPointer>

SettingsProvider::SettingsProvider(QObject *parent)
    : QObject(parent), m_username(defaultUsername()), m_password(defaultPassword())
{
    fetchSettings();
    loadAuth();
}

SettingsProvider::~SettingsProvider() = default;

QString SettingsProvider::defaultUsername()
{
    return QStringLiteral("admin");
}

QString SettingsProvider::defaultPassword()
{
    return QString::fromUtf8(BuildConfig::defaultConfigPassword);
}

QCoro::Task<void> SettingsProvider::loadAuth()
{
    QPointer<SettingsProvider> self(this);
    QJsonObject config;
    try {
        config = co_await ApiService::getAppConfig();
    } catch (...) {
        co_return;
    }
    // The store may have been destroyed during the wait, so no member is touched before this
    // check.
    if (!self) co_return;
    const QJsonValue username = config.value(QStringLiteral("username"));
    const QJsonValue password = config.value(QStringLiteral("password"));
    // Only a missing key falls back to the default; a key that is present but null or not a string
    // gives an empty string.
    m_username = username.isUndefined() ? defaultUsername() : username.toString();
    m_password = password.isUndefined() ? defaultPassword() : password.toString();
    m_authLoaded = true;
    emit changed();
}

QCoro::Task<void> SettingsProvider::updateAuth(QString username, QString password)
{
    QPointer<SettingsProvider> self(this);
    m_username = username;
    m_password = password;
    const JsonWrite::Object config{
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
    };
    co_await ApiService::saveAppConfig(config);
    // Reached only when the save succeeded, since an exception leaves the coroutine at the line
    // above.
    if (self) emit changed();
}

QCoro::Task<void> SettingsProvider::fetchSettings()
{
    QPointer<SettingsProvider> self(this);
    emit changed();
    try {
        const QJsonObject settings = co_await ApiService::getSettings();
        if (!settings.isEmpty()) PrintingSettings::fromMap(settings);
    } catch (...) {
        logFailure(QStringLiteral("Error loading settings: "), std::current_exception());
    }
    if (self) emit self->changed();
}
