#pragma once
// The company identity (name, address, phone line, e-mail, logo) and the header style of
// printed documents. One store per run; document writers reach it through
// AppSettingsHelper, which falls back to the built-in values while no store exists.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>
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

class AppSettingsProvider : public QObject
{
    Q_OBJECT
public:
    explicit AppSettingsProvider(QObject *parent = nullptr);
    ~AppSettingsProvider() override;

    // The one identity store, or null before it was created.
    static AppSettingsProvider *instance();

    // Built-in identity: the defaults wherever an identity value is missing.
    static QString builtInCompanyName();
    static QString builtInAddress();
    static QString builtInPhone();
    static QString builtInEmail();
    // Header-style defaults.
    static constexpr int defaultNameFontSize = 20;
    static constexpr int defaultAddressFontSize = 10;
    static constexpr int defaultPhoneFontSize = 10;
    static constexpr int defaultEmailFontSize = 10;
    static constexpr bool defaultNameBold = true;
    static constexpr bool defaultAddressBold = false;
    static constexpr bool defaultPhoneBold = false;
    static constexpr bool defaultEmailBold = false;
    // The bytes of the application image "assets/images/logo.png"; throws AppException when
    // it cannot be read.
    static QByteArray defaultLogoBytes();

    const QString &companyName() const { return m_companyName; }
    const QString &address() const { return m_address; }
    const QString &phone() const { return m_phone; }
    const QString &email() const { return m_email; }
    const std::optional<QByteArray> &logoBytes() const { return m_logoBytes; }

    int nameFontSize() const { return m_nameFontSize; }
    int addressFontSize() const { return m_addressFontSize; }
    int phoneFontSize() const { return m_phoneFontSize; }
    int emailFontSize() const { return m_emailFontSize; }
    bool nameBold() const { return m_nameBold; }
    bool addressBold() const { return m_addressBold; }
    bool phoneBold() const { return m_phoneBold; }
    bool emailBold() const { return m_emailBold; }

    void setNameFontSize(int size);
    void setAddressFontSize(int size);
    void setPhoneFontSize(int size);
    void setEmailFontSize(int size);
    void setNameBold(bool bold);
    void setAddressBold(bool bold);
    void setPhoneBold(bool bold);
    void setEmailBold(bool bold);

    bool hasCustomLogo() const { return m_logoBytes && !m_logoBytes->isEmpty(); }
    // "server_logo" when a custom logo is set, else "".
    QString logoPath() const;
    // The custom logo, else the application image.
    QByteArray getLogoBytes() const;
    CompanyInfo getCompanyInfo() const;
    // The logo scaled to the given height (the custom one when set).
    QPixmap buildLogo(int height) const;

signals:
    void changed();

private:
    // Writes one header-style preference and notifies.
    void storeHeaderStyle(const QString &key, const QVariant &value);

    QString m_companyName;
    QString m_address;
    QString m_phone;
    QString m_email;
    std::optional<QByteArray> m_logoBytes;
    int m_nameFontSize = defaultNameFontSize;
    int m_addressFontSize = defaultAddressFontSize;
    int m_phoneFontSize = defaultPhoneFontSize;
    int m_emailFontSize = defaultEmailFontSize;
    bool m_nameBold = defaultNameBold;
    bool m_addressBold = defaultAddressBold;
    bool m_phoneBold = defaultPhoneBold;
    bool m_emailBold = defaultEmailBold;
};
