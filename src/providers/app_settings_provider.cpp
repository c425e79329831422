/*
 * Holds the company identity and the header style of printed documents in memory and keeps them in
 * step with the server, the local preferences and AppSettingsHelper. The identity goes to and from
 * the server, with a copy cached per database that is read when a server load fails; the header
 * style lives in the preferences alone. The changed() signal ties it together: the constructor
 * connects it to a publish of documentIdentity(), so code that alters a published field has to
 * emit changed() for document writers to see it. Coroutines that touch the store after a wait
 * check a QPointer first, because the store may be destroyed meanwhile.
 */
#include "providers/app_settings_provider.h"

#include "build_config.h"
#include "models/app_exception.h"
#include "platform/preferences.h"
#include "providers/load_failures.h"
#include "services/api_service.h"
#include "services/api_session.h"

#include <QCoroTimer>
#include <QFile>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

namespace {
// The ":/" prefix names a Qt resource, so this image is looked up in the application's resources
// and not on the disk.
const char *const kDefaultLogo = ":/assets/images/logo.png";

// These keys carry no database prefix: the header style is shared by all databases used with these
// preferences, and clearState leaves it alone.
const QString kNameFontSizeKey = QStringLiteral("app_name_font_size");
const QString kAddressFontSizeKey = QStringLiteral("app_address_font_size");
const QString kPhoneFontSizeKey = QStringLiteral("app_phone_font_size");
const QString kEmailFontSizeKey = QStringLiteral("app_email_font_size");
const QString kNameBoldKey = QStringLiteral("app_name_bold");
const QString kAddressBoldKey = QStringLiteral("app_address_bold");
const QString kPhoneBoldKey = QStringLiteral("app_phone_bold");
const QString kEmailBoldKey = QStringLiteral("app_email_bold");

// Suffixes only: each is appended to cachePrefix(), so the same five names can exist once per
// database.
const QString kCacheCompanyName = QStringLiteral("company_name");
const QString kCacheAddress = QStringLiteral("address");
const QString kCachePhone = QStringLiteral("phone");
const QString kCacheEmail = QStringLiteral("email");
// The cache holds strings, so the image is kept as Base64 text: writeCache encodes it and
// readCache decodes it.
const QString kCacheLogo = QStringLiteral("logo_b64");

// Standard Base64; text that is not Base64 is refused rather than decoded to garbage.
QByteArray decodeBase64(const QString &text)
{
    // With the abort option one illegal character fails the whole text; the default option would
    // skip it and yield different bytes.
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) throw FormatException(QStringLiteral("The logo is not Base64 text"));
    return *result;
}
} // namespace

// The built-in identity is set first, so the getters have usable values before any load. No server
// request starts here; a caller has to run loadFromServer.
AppSettingsProvider::AppSettingsProvider(QObject *parent)
    : QObject(parent), m_companyName(builtInCompanyName()), m_address(builtInAddress()), m_phone(builtInPhone()),
      m_email(builtInEmail())
{
    // Document writers read the identity through AppSettingsHelper, never this store.
    connect(this, &AppSettingsProvider::changed, this, [this] { AppSettingsHelper::publish(documentIdentity()); });
    // Runs after the connect above, so the changed() it emits already reaches the publishing
    // lambda.
    loadDisplayPrefs();
    AppSettingsHelper::publish(documentIdentity());
}

AppSettingsProvider::~AppSettingsProvider()
{
    // Ends the publication along with the store, so that document writers return to the built-in
    // values.
    AppSettingsHelper::withdraw();
}

// Computed afresh on each call, as the login can change while the store lives. With the database
// "shop1" the phone is cached under "app_company_cache:shop1:phone", and without a database name
// under "app_company_cache:anon:phone".
QString AppSettingsProvider::cachePrefix()
{
    return QStringLiteral("app_company_cache:") + ApiSession::currentDatabase().value_or(QStringLiteral("anon"))
           + QStringLiteral(":");
}

// The result is a marker and not a file: the logo's bytes are held in memory, and callers can only
// tell from it whether a custom logo is set.
QString AppSettingsProvider::logoPath() const
{
    return hasCustomLogo() ? QStringLiteral("server_logo") : QString();
}

QByteArray AppSettingsProvider::getLogoBytes() const
{
    // The dereference relies on hasCustomLogo(), which is false both for an unset optional and for
    // an empty array.
    return hasCustomLogo() ? *m_logoBytes : defaultLogoBytes();
}

CompanyInfo AppSettingsProvider::getCompanyInfo() const
{
    return {m_companyName, m_address, m_phone, m_email};
}

// Returns a full copy, so a published identity doesn't change with later edits until the next
// changed() publishes a new one.
DocumentIdentity AppSettingsProvider::documentIdentity() const
{
    DocumentIdentity identity;
    identity.info = getCompanyInfo();
    identity.customLogo = m_logoBytes;
    identity.nameFontSize = m_nameFontSize;
    identity.addressFontSize = m_addressFontSize;
    identity.phoneFontSize = m_phoneFontSize;
    identity.emailFontSize = m_emailFontSize;
    identity.nameBold = m_nameBold;
    identity.addressBold = m_addressBold;
    identity.phoneBold = m_phoneBold;
    identity.emailBold = m_emailBold;
    return identity;
}

// Bytes that Qt can't read as an image leave the pixmap null, and the application image is then
// used as if no custom logo were set. A height of zero or less returns the image at its own size;
// otherwise the width follows the height, so a 400x200 logo at height 50 becomes 100x50.
QPixmap AppSettingsProvider::buildLogo(int height) const
{
    QPixmap pixmap;
    if (hasCustomLogo()) pixmap.loadFromData(*m_logoBytes);
    if (pixmap.isNull()) pixmap.load(QString::fromLatin1(kDefaultLogo));
    if (pixmap.isNull() || height <= 0) return pixmap;
    return pixmap.scaledToHeight(height, Qt::SmoothTransformation);
}

// ---- identity ----

QCoro::Task<void> AppSettingsProvider::loadFromServer()
{
    QPointer<AppSettingsProvider> self(this);
    try {
        const QJsonObject settings = co_await ApiService::getSettings();
        if (!self) co_return;
        // A missing, non-string or empty value leaves the field as it is: an answer with "phone"
        // set to "" keeps the phone already held.
        const auto take = [&settings](const QString &key, QString &field) {
            const QJsonValue value = settings.value(key);
            if (value.isString() && !value.toString().isEmpty()) field = value.toString();
        };
        take(QStringLiteral("company_name"), m_companyName);
        take(QStringLiteral("address"), m_address);
        take(QStringLiteral("phone"), m_phone);
        take(QStringLiteral("email"), m_email);

        // The logo is a second request after the texts were taken. If it fails, or its text is not
        // Base64, the catch below runs readCache, which replaces the texts just taken as well.
        const std::optional<QString> logo = co_await ApiService::getCompanyLogo();
        if (!self) co_return;
        // Unlike the texts, an absent or empty logo counts as an answer and clears the one held;
        // removeLogo saves exactly such an empty text.
        if (logo && !logo->isEmpty())
            m_logoBytes = decodeBase64(*logo);
        else
            m_logoBytes.reset();
        writeCache();
    } catch (...) {
        if (!self) co_return;
        logFailure(QStringLiteral("AppSettingsProvider.loadFromServer failed, using cache: "),
                   std::current_exception());
        readCache();
    }
    // Reached after success and after the fall back to the cache, so listeners are told in both
    // cases.
    emit changed();
}

// Emits nothing itself; clearState notifies once the cache is removed.
void AppSettingsProvider::resetIdentity()
{
    m_companyName = builtInCompanyName();
    m_address = builtInAddress();
    m_phone = builtInPhone();
    m_email = builtInEmail();
    m_logoBytes.reset();
}

QCoro::Task<void> AppSettingsProvider::clearState()
{
    QPointer<AppSettingsProvider> self(this);
    resetIdentity();
    // Let the caller finish its synchronous part (a logout drops the database name) before
    // the prefix is computed.
    QTimer turn;
    // A single-shot timer of 0 ms fires when control is back in the event loop, which is after the
    // caller's synchronous code has run.
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
    if (!self) co_return;
    const QString prefix = cachePrefix();
    try {
        Preferences &prefs = Preferences::instance();
        for (const QString &key : {kCacheCompanyName, kCacheAddress, kCachePhone, kCacheEmail, kCacheLogo})
            prefs.remove(prefix + key);
    } catch (...) {
        // A failed removal is only logged, and the notification below still goes out.
        logFailure(QStringLiteral("AppSettingsProvider.clearState failed: "), std::current_exception());
    }
    emit changed();
}

// A QCoro task runs at once up to its first real wait, so the field is set and listeners are told
// before the server answers. The other three text setters work the same way.
QCoro::Task<void> AppSettingsProvider::setCompanyName(QString value)
{
    m_companyName = value;
    emit changed();
    co_await syncToServer();
}

QCoro::Task<void> AppSettingsProvider::setAddress(QString value)
{
    m_address = value;
    emit changed();
    co_await syncToServer();
}

QCoro::Task<void> AppSettingsProvider::setPhone(QString value)
{
    m_phone = value;
    emit changed();
    co_await syncToServer();
}

QCoro::Task<void> AppSettingsProvider::setEmail(QString value)
{
    m_email = value;
    emit changed();
    co_await syncToServer();
}

QCoro::Task<void> AppSettingsProvider::syncToServer()
{
    QPointer<AppSettingsProvider> self(this);
    try {
        // All four texts go out whichever one changed, and they are copied into the object before
        // the wait.
        const JsonWrite::Object settings{
            {QStringLiteral("company_name"), m_companyName},
            {QStringLiteral("address"), m_address},
            {QStringLiteral("phone"), m_phone},
            {QStringLiteral("email"), m_email},
        };
        co_await ApiService::saveSettings(settings);
    } catch (...) {
        logFailure(QStringLiteral("AppSettingsProvider._syncToServer failed: "), std::current_exception());
        throw;
    }
    // Reached only after a successful save. After a failed one the cache keeps its earlier texts,
    // which a later loadFromServer falls back to if it fails too.
    if (self) writeCache();
}

QCoro::Task<void> AppSettingsProvider::setLogoPath(QString path)
{
    if (path.isEmpty()) {
        co_await removeLogo();
        co_return;
    }
    QFile file(path);
    if (!file.exists()) co_return;
    // A missing file was ignored above; one that exists but can't be opened is reported to the
    // caller.
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("Failed to read the logo file: ") + file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    co_await setLogoBytes(bytes);
}

// The bytes are taken by value, so they live in the coroutine and are still valid after the wait.
// The server is asked first and the field set afterwards, so a refused logo never shows.
QCoro::Task<void> AppSettingsProvider::setLogoBytes(QByteArray bytes)
{
    QPointer<AppSettingsProvider> self(this);
    try {
        co_await ApiService::saveCompanyLogo(QString::fromLatin1(bytes.toBase64()));
    } catch (...) {
        logFailure(QStringLiteral("AppSettingsProvider._setLogoBytes failed: "), std::current_exception());
        throw;
    }
    if (!self) co_return;
    m_logoBytes = bytes;
    writeCache();
    emit changed();
}

QCoro::Task<void> AppSettingsProvider::removeLogo()
{
    QPointer<AppSettingsProvider> self(this);
    try {
        // An empty text stands for "no logo" on the server, matching how loadFromServer reads it.
        co_await ApiService::saveCompanyLogo(QString());
    } catch (...) {
        logFailure(QStringLiteral("AppSettingsProvider._removeLogo failed: "), std::current_exception());
        throw;
    }
    if (!self) co_return;
    m_logoBytes.reset();
    writeCache();
    emit changed();
}

void AppSettingsProvider::readCache()
{
    const QString prefix = cachePrefix();
    const Preferences &prefs = Preferences::instance();
    m_companyName = prefs.getString(prefix + kCacheCompanyName).value_or(builtInCompanyName());
    m_address = prefs.getString(prefix + kCacheAddress).value_or(builtInAddress());
    m_phone = prefs.getString(prefix + kCachePhone).value_or(builtInPhone());
    m_email = prefs.getString(prefix + kCacheEmail).value_or(builtInEmail());
    // Cleared before decoding, so a damaged cached logo leaves no custom logo while the four texts
    // read above stay.
    m_logoBytes.reset();
    try {
        const std::optional<QString> logo = prefs.getString(prefix + kCacheLogo);
        if (logo && !logo->isEmpty()) m_logoBytes = decodeBase64(*logo);
    } catch (...) {
        logFailure(QStringLiteral("AppSettingsProvider._readCache failed: "), std::current_exception());
    }
}

// Failures are logged and not thrown: the cache is a fallback copy, and a save the server accepted
// shouldn't fail because of it.
void AppSettingsProvider::writeCache()
{
    const QString prefix = cachePrefix();
    try {
        Preferences &prefs = Preferences::instance();
        prefs.setString(prefix + kCacheCompanyName, m_companyName);
        prefs.setString(prefix + kCacheAddress, m_address);
        prefs.setString(prefix + kCachePhone, m_phone);
        prefs.setString(prefix + kCacheEmail, m_email);
        // The key is removed when no logo is set; otherwise an old logo would return from
        // readCache at the next failed load.
        if (hasCustomLogo())
            prefs.setString(prefix + kCacheLogo, QString::fromLatin1(m_logoBytes->toBase64()));
        else
            prefs.remove(prefix + kCacheLogo);
    } catch (...) {
        logFailure(QStringLiteral("AppSettingsProvider._writeCache failed: "), std::current_exception());
    }
}

// ---- header style ----

void AppSettingsProvider::loadDisplayPrefs()
{
    const Preferences &prefs = Preferences::instance();
    m_nameFontSize = prefs.getInt(kNameFontSizeKey).value_or(defaultNameFontSize);
    m_addressFontSize = prefs.getInt(kAddressFontSizeKey).value_or(defaultAddressFontSize);
    m_phoneFontSize = prefs.getInt(kPhoneFontSizeKey).value_or(defaultPhoneFontSize);
    m_emailFontSize = prefs.getInt(kEmailFontSizeKey).value_or(defaultEmailFontSize);
    m_nameBold = prefs.getBool(kNameBoldKey).value_or(defaultNameBold);
    m_addressBold = prefs.getBool(kAddressBoldKey).value_or(defaultAddressBold);
    m_phoneBold = prefs.getBool(kPhoneBoldKey).value_or(defaultPhoneBold);
    m_emailBold = prefs.getBool(kEmailBoldKey).value_or(defaultEmailBold);
    emit changed();
}

void AppSettingsProvider::setNameFontSize(int size)
{
    m_nameFontSize = size;
    storeHeaderStyle(kNameFontSizeKey, size);
}

void AppSettingsProvider::setAddressFontSize(int size)
{
    m_addressFontSize = size;
    storeHeaderStyle(kAddressFontSizeKey, size);
}

void AppSettingsProvider::setPhoneFontSize(int size)
{
    m_phoneFontSize = size;
    storeHeaderStyle(kPhoneFontSizeKey, size);
}

void AppSettingsProvider::setEmailFontSize(int size)
{
    m_emailFontSize = size;
    storeHeaderStyle(kEmailFontSizeKey, size);
}

void AppSettingsProvider::setNameBold(bool bold)
{
    m_nameBold = bold;
    storeHeaderStyle(kNameBoldKey, bold);
}

void AppSettingsProvider::setAddressBold(bool bold)
{
    m_addressBold = bold;
    storeHeaderStyle(kAddressBoldKey, bold);
}

void AppSettingsProvider::setPhoneBold(bool bold)
{
    m_phoneBold = bold;
    storeHeaderStyle(kPhoneBoldKey, bold);
}

void AppSettingsProvider::setEmailBold(bool bold)
{
    m_emailBold = bold;
    storeHeaderStyle(kEmailBoldKey, bold);
}

// Listeners are told before the write, so if the write throws, the new size is already in the
// field and published, but not stored for the next run.
void AppSettingsProvider::storeHeaderStyle(const QString &key, int value)
{
    emit changed();
    Preferences::instance().setInt(key, value);
}

// A separate overload so that true and false are stored with setBool, matching the getBool in
// loadDisplayPrefs; a bool argument picks it over the int one.
void AppSettingsProvider::storeHeaderStyle(const QString &key, bool value)
{
    emit changed();
    Preferences::instance().setBool(key, value);
}
