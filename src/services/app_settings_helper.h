#pragma once
// Read-only access for the document writers to the company identity and the header style
// of printed documents. The identity store publishes its current values here whenever they
// change and withdraws them when it goes; without a published value the accessors answer
// the built-in values. All accessors answer at once.
#include <QByteArray>
#include <QString>
#include <optional>

// The four identity texts as documents print them: name, address, phone, e-mail.
struct CompanyInfo
{
    QString name;
    QString address;
    QString phone;
    QString email;
    bool operator==(const CompanyInfo &) const = default;
};

// What a document writer needs of the identity store, as one value.
struct DocumentIdentity
{
    static constexpr int defaultNameFontSize = 20;
    static constexpr int defaultAddressFontSize = 10;
    static constexpr int defaultPhoneFontSize = 10;
    static constexpr int defaultEmailFontSize = 10;
    static constexpr bool defaultNameBold = true;
    static constexpr bool defaultAddressBold = false;
    static constexpr bool defaultPhoneBold = false;
    static constexpr bool defaultEmailBold = false;

    CompanyInfo info;
    std::optional<QByteArray> customLogo;
    int nameFontSize = defaultNameFontSize;
    int addressFontSize = defaultAddressFontSize;
    int phoneFontSize = defaultPhoneFontSize;
    int emailFontSize = defaultEmailFontSize;
    bool nameBold = defaultNameBold;
    bool addressBold = defaultAddressBold;
    bool phoneBold = defaultPhoneBold;
    bool emailBold = defaultEmailBold;

    // The built-in identity with the default header style.
    static DocumentIdentity builtIn();
};

class AppSettingsHelper
{
public:
    AppSettingsHelper() = delete;

    // Built-in identity: the defaults wherever an identity value is missing.
    static QString builtInCompanyName();
    static QString builtInAddress();
    static QString builtInPhone();
    static QString builtInEmail();
    // The bytes of the application image "assets/images/logo.png"; throws AppException when
    // it cannot be read.
    static QByteArray defaultLogoBytes();

    // Set by the identity store; cleared when it is destroyed.
    static void publish(const DocumentIdentity &identity);
    static void withdraw();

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
