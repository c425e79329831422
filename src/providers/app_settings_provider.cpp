#include "providers/app_settings_provider.h"

#include "build_config.h"
#include "services/app_exception.h"

#include <QFile>
#include <QPointer>

namespace {
// Cleared when the store dies so that the accessors never reach a dead store.
QPointer<AppSettingsProvider> s_instance;
const char *const kDefaultLogo = ":/assets/images/logo.png";
}

AppSettingsProvider::AppSettingsProvider(QObject *parent)
    : QObject(parent),
      m_companyName(builtInCompanyName()),
      m_address(builtInAddress()),
      m_phone(builtInPhone()),
      m_email(builtInEmail())
{
    s_instance = this;
}

AppSettingsProvider::~AppSettingsProvider() = default;

AppSettingsProvider *AppSettingsProvider::instance()
{
    return s_instance.data();
}

QString AppSettingsProvider::builtInCompanyName()
{
    return QStringLiteral("مؤسسة تافولين للطباعة والنشر");
}

QString AppSettingsProvider::builtInAddress()
{
    return QString::fromUtf8(BuildConfig::companyAddress);
}

QString AppSettingsProvider::builtInPhone()
{
    return QString::fromUtf8(BuildConfig::companyPhone);
}

QString AppSettingsProvider::builtInEmail()
{
    return QString::fromUtf8(BuildConfig::companyEmail);
}

QByteArray AppSettingsProvider::defaultLogoBytes()
{
    QFile file(QString::fromLatin1(kDefaultLogo));
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Failed to read the application logo: ") + file.errorString());
    return file.readAll();
}

QString AppSettingsProvider::logoPath() const
{
    return hasCustomLogo() ? QStringLiteral("server_logo") : QString();
}

QByteArray AppSettingsProvider::getLogoBytes() const
{
    return hasCustomLogo() ? *m_logoBytes : defaultLogoBytes();
}

CompanyInfo AppSettingsProvider::getCompanyInfo() const
{
    return {m_companyName, m_address, m_phone, m_email};
}

QPixmap AppSettingsProvider::buildLogo(int height) const
{
    QPixmap pixmap;
    if (hasCustomLogo())
        pixmap.loadFromData(*m_logoBytes);
    if (pixmap.isNull())
        pixmap.load(QString::fromLatin1(kDefaultLogo));
    if (pixmap.isNull() || height <= 0)
        return pixmap;
    return pixmap.scaledToHeight(height, Qt::SmoothTransformation);
}

// ---- header style ----

void AppSettingsProvider::setNameFontSize(int size)
{
    m_nameFontSize = size;
    storeHeaderStyle(QStringLiteral("app_name_font_size"), size);
}

void AppSettingsProvider::setAddressFontSize(int size)
{
    m_addressFontSize = size;
    storeHeaderStyle(QStringLiteral("app_address_font_size"), size);
}

void AppSettingsProvider::setPhoneFontSize(int size)
{
    m_phoneFontSize = size;
    storeHeaderStyle(QStringLiteral("app_phone_font_size"), size);
}

void AppSettingsProvider::setEmailFontSize(int size)
{
    m_emailFontSize = size;
    storeHeaderStyle(QStringLiteral("app_email_font_size"), size);
}

void AppSettingsProvider::setNameBold(bool bold)
{
    m_nameBold = bold;
    storeHeaderStyle(QStringLiteral("app_name_bold"), bold);
}

void AppSettingsProvider::setAddressBold(bool bold)
{
    m_addressBold = bold;
    storeHeaderStyle(QStringLiteral("app_address_bold"), bold);
}

void AppSettingsProvider::setPhoneBold(bool bold)
{
    m_phoneBold = bold;
    storeHeaderStyle(QStringLiteral("app_phone_bold"), bold);
}

void AppSettingsProvider::setEmailBold(bool bold)
{
    m_emailBold = bold;
    storeHeaderStyle(QStringLiteral("app_email_bold"), bold);
}

void AppSettingsProvider::storeHeaderStyle(const QString &key, const QVariant &value)
{
    // Kept in memory until the preference store is wired in.
    Q_UNUSED(key);
    Q_UNUSED(value);
    emit changed();
}
