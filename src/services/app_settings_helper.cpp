/*
 * Keeps one process-wide identity value and answers the get accessors from it. A publish replaces
 * the whole value, a withdraw empties it, and current() chooses on each call between it and the
 * built-in identity, so the getters work before the first publish too. Only the logo may need a
 * file read, and so may throw.
 */
#include "services/app_settings_helper.h"

#include "build_config.h"
#include "models/app_exception.h"

#include <QFile>

namespace {
const char kDefaultLogo[] = ":/assets/images/logo.png";

std::optional<DocumentIdentity> &published()
{
    static std::optional<DocumentIdentity> value;
    return value;
}

// The reference may point into the published value: read from it at once and do not keep it past a
// publish or withdraw.
const DocumentIdentity &current()
{
    static const DocumentIdentity builtIn = DocumentIdentity::builtIn();
    const auto &value = published();
    return value ? *value : builtIn;
}
}

DocumentIdentity DocumentIdentity::builtIn()
{
    DocumentIdentity identity;
    // The four texts are all QString and are filled by position, so they must follow the member
    // order of CompanyInfo; a swap would still compile.
    identity.info = {AppSettingsHelper::builtInCompanyName(), AppSettingsHelper::builtInAddress(),
                     AppSettingsHelper::builtInPhone(), AppSettingsHelper::builtInEmail()};
    return identity;
}

QString AppSettingsHelper::builtInCompanyName()
{
    return QStringLiteral("مؤسسة تافولين للطباعة والنشر");
}

QString AppSettingsHelper::builtInAddress()
{
    return QString::fromUtf8(BuildConfig::companyAddress);
}

QString AppSettingsHelper::builtInPhone()
{
    return QString::fromUtf8(BuildConfig::companyPhone);
}

QString AppSettingsHelper::builtInEmail()
{
    return QString::fromUtf8(BuildConfig::companyEmail);
}

QByteArray AppSettingsHelper::defaultLogoBytes()
{
    QFile file(QString::fromLatin1(kDefaultLogo));
    // arabicFailure looks up the words between "Failed to " and the colon, so rewording them here
    // loses their Arabic sentence.
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Failed to read the application logo: ") + file.errorString());
    return file.readAll();
}

void AppSettingsHelper::publish(const DocumentIdentity &identity)
{
    published() = identity;
}

void AppSettingsHelper::withdraw()
{
    published().reset();
}

QString AppSettingsHelper::getCompanyName()
{
    return current().info.name;
}

CompanyInfo AppSettingsHelper::getCompanyInfo()
{
    return current().info;
}

QByteArray AppSettingsHelper::getLogoBytes()
{
    const auto &logo = current().customLogo;
    // A custom logo of zero bytes counts as none, just like an absent one.
    return logo && !logo->isEmpty() ? *logo : defaultLogoBytes();
}

int AppSettingsHelper::getNameFontSize()
{
    return current().nameFontSize;
}
int AppSettingsHelper::getAddressFontSize()
{
    return current().addressFontSize;
}
int AppSettingsHelper::getPhoneFontSize()
{
    return current().phoneFontSize;
}
int AppSettingsHelper::getEmailFontSize()
{
    return current().emailFontSize;
}
bool AppSettingsHelper::getNameBold()
{
    return current().nameBold;
}
bool AppSettingsHelper::getAddressBold()
{
    return current().addressBold;
}
bool AppSettingsHelper::getPhoneBold()
{
    return current().phoneBold;
}
bool AppSettingsHelper::getEmailBold()
{
    return current().emailBold;
}
