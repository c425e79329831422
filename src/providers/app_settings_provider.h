#pragma once
// The company identity (name, address, phone line, e-mail, logo) and the header style of
// printed documents. One store per run, passed to whoever reads it; document writers read the
// identity through AppSettingsHelper, which falls back to the built-in values while no store
// exists.
#include "services/app_settings_helper.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <optional>

class AppSettingsProvider : public QObject
{
    Q_OBJECT
public:
    explicit AppSettingsProvider(QObject *parent = nullptr);
    ~AppSettingsProvider() override;

    // Built-in identity and header-style defaults (kept by AppSettingsHelper).
    static QString builtInCompanyName() { return AppSettingsHelper::builtInCompanyName(); }
    static QString builtInAddress() { return AppSettingsHelper::builtInAddress(); }
    static QString builtInPhone() { return AppSettingsHelper::builtInPhone(); }
    static QString builtInEmail() { return AppSettingsHelper::builtInEmail(); }
    static constexpr int defaultNameFontSize = DocumentIdentity::defaultNameFontSize;
    static constexpr int defaultAddressFontSize = DocumentIdentity::defaultAddressFontSize;
    static constexpr int defaultPhoneFontSize = DocumentIdentity::defaultPhoneFontSize;
    static constexpr int defaultEmailFontSize = DocumentIdentity::defaultEmailFontSize;
    static constexpr bool defaultNameBold = DocumentIdentity::defaultNameBold;
    static constexpr bool defaultAddressBold = DocumentIdentity::defaultAddressBold;
    static constexpr bool defaultPhoneBold = DocumentIdentity::defaultPhoneBold;
    static constexpr bool defaultEmailBold = DocumentIdentity::defaultEmailBold;
    // The bytes of the application image "assets/images/logo.png"; throws AppException when
    // it cannot be read.
    static QByteArray defaultLogoBytes() { return AppSettingsHelper::defaultLogoBytes(); }

    // "app_company_cache:" + the database named by the login token (or "anon") + ":",
    // computed at the moment of the call.
    static QString cachePrefix();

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

    // ---- identity ----
    // Reads the identity from the server and caches it for the current database; when that
    // fails, takes it from that cache (key by key, built-in values for missing keys). Never
    // fails.
    QCoro::Task<void> loadFromServer();
    // Back to the built-in identity at once; the cache under the prefix of that moment is
    // removed on the next turn of the event loop, so that a logout, which drops the database
    // name right after calling this, removes the "anon" cache and keeps the database's own.
    // The header style is kept.
    QCoro::Task<void> clearState();
    // Set the field, notify, then save the four identity texts to the server. A failure of
    // the save reaches the caller; the field keeps its new value.
    QCoro::Task<void> setCompanyName(QString value);
    QCoro::Task<void> setAddress(QString value);
    QCoro::Task<void> setPhone(QString value);
    QCoro::Task<void> setEmail(QString value);
    QCoro::Task<void> syncToServer();
    // A non-empty path names an image file: it is read and saved as the logo when it exists,
    // ignored otherwise. An empty path removes the logo.
    QCoro::Task<void> setLogoPath(QString path);
    // Saves the logo on the server, then keeps and caches it. On failure nothing changes and
    // the error reaches the caller.
    QCoro::Task<void> setLogoBytes(QByteArray bytes);
    QCoro::Task<void> removeLogo();

    // ---- header style (local preferences only) ----
    // Reads the eight header-style preferences (defaults for missing keys) and notifies.
    void loadDisplayPrefs();
    // Each setter sets the field, notifies and writes its preference; a preference that
    // cannot be written throws StorageException.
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
    // The values document writers read, as one value.
    DocumentIdentity documentIdentity() const;
    // The logo scaled to the given height (the custom one when set).
    QPixmap buildLogo(int height) const;

signals:
    void changed();

private:
    void storeHeaderStyle(const QString &key, int value);
    void storeHeaderStyle(const QString &key, bool value);
    void readCache();
    void writeCache();
    void resetIdentity();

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
