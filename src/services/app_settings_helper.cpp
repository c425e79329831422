#include "services/app_settings_helper.h"

QString AppSettingsHelper::getCompanyName()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->companyName() : AppSettingsProvider::builtInCompanyName();
}

CompanyInfo AppSettingsHelper::getCompanyInfo()
{
    if (const auto *store = AppSettingsProvider::instance())
        return store->getCompanyInfo();
    return {AppSettingsProvider::builtInCompanyName(), AppSettingsProvider::builtInAddress(),
            AppSettingsProvider::builtInPhone(), AppSettingsProvider::builtInEmail()};
}

QByteArray AppSettingsHelper::getLogoBytes()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->getLogoBytes() : AppSettingsProvider::defaultLogoBytes();
}

int AppSettingsHelper::getNameFontSize()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->nameFontSize() : AppSettingsProvider::defaultNameFontSize;
}

int AppSettingsHelper::getAddressFontSize()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->addressFontSize() : AppSettingsProvider::defaultAddressFontSize;
}

int AppSettingsHelper::getPhoneFontSize()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->phoneFontSize() : AppSettingsProvider::defaultPhoneFontSize;
}

int AppSettingsHelper::getEmailFontSize()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->emailFontSize() : AppSettingsProvider::defaultEmailFontSize;
}

bool AppSettingsHelper::getNameBold()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->nameBold() : AppSettingsProvider::defaultNameBold;
}

bool AppSettingsHelper::getAddressBold()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->addressBold() : AppSettingsProvider::defaultAddressBold;
}

bool AppSettingsHelper::getPhoneBold()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->phoneBold() : AppSettingsProvider::defaultPhoneBold;
}

bool AppSettingsHelper::getEmailBold()
{
    const auto *store = AppSettingsProvider::instance();
    return store ? store->emailBold() : AppSettingsProvider::defaultEmailBold;
}
