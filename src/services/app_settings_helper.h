#pragma once
// Read-only access for the document writers to the company identity and the header style
// of printed documents: the identity store's current values when it exists, the built-in
// values otherwise. All accessors answer at once.
#include "providers/app_settings_provider.h"

#include <QByteArray>
#include <QString>

class AppSettingsHelper
{
public:
    AppSettingsHelper() = delete;

    static QString getCompanyName();
    static CompanyInfo getCompanyInfo();
    // The custom logo, else the application image "assets/images/logo.png". Throws
    // AppException when the application image cannot be read.
    static QByteArray getLogoBytes();

    static int getNameFontSize();
    static int getAddressFontSize();
    static int getPhoneFontSize();
    static int getEmailFontSize();
    static bool getNameBold();
    static bool getAddressBold();
    static bool getPhoneBold();
    static bool getEmailBold();
};
