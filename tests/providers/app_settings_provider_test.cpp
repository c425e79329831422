// The company identity store: header-style defaults and preferences, the identity from the
// server cached per database, the fallback to that cache, the reset at logout, and the logo
// and identity saves.
#include "models/app_exception.h"
#include "platform/preferences.h"
#include "providers/app_settings_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/app_settings_helper.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;
using TestSupport::json;

namespace {
// Drives AppSettingsProvider through a scripted HTTP server and sandboxed preferences, so a slot
// can compare the getters, the requests sent and the cached keys. The server slots connect the
// sandbox first and log in before the store loads or saves, because the cache keys carry the
// database name of the login. Answers scripted for one route are given in turn, and the last one
// is given again for further requests. A success followed by a failure is therefore just two
// script calls.
const QString kBuiltInName = QStringLiteral("مؤسسة تافولين للطباعة والنشر");

// Encodes a 4 by 2 image of a single colour. Different colours give different bytes, which is how
// a test tells the logo it saved from another one.
QByteArray pngBytes(const QColor &color)
{
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the preference directly and not through the store, so a value held only in memory cannot
// pass for a cached one.
std::optional<QString> pref(const QString &key)
{
    return Preferences::instance().getString(key);
}

// One load reads two routes, so both are scripted together. The logo is a QJsonValue so that a
// test can pass null as well as base64 text.
void scriptIdentity(ScriptedServer &server, const QJsonObject &settings, const QJsonValue &logo)
{
    server.script("GET", "/api/settings", 200, json(settings));
    server.script("GET", "/api/settings/logo", 200, json(QJsonObject{{"logo", logo}}));
}
} // namespace

class AppSettingsProviderTest : public QObject
{
    Q_OBJECT
private slots:
    void headerStyleDefaultsAndPreferences()
    {
        TestSupport::ClientSandbox sandbox;
        {
            // The first store lives only in this block, while the sandbox outlives it. The second
            // store can therefore get the changed values only from the preferences.
            AppSettingsProvider store;
            QCOMPARE(store.nameFontSize(), 20);
            QCOMPARE(store.addressFontSize(), 10);
            QCOMPARE(store.phoneFontSize(), 10);
            QCOMPARE(store.emailFontSize(), 10);
            QVERIFY(store.nameBold());
            QVERIFY(!store.addressBold());
            QVERIFY(!store.phoneBold());
            QVERIFY(!store.emailBold());

            QSignalSpy spy(&store, &AppSettingsProvider::changed);
            store.setPhoneFontSize(12);
            store.setPhoneBold(true);
            store.setNameBold(false);
            store.setEmailFontSize(8);
            // One signal for each of the four setters; the spy was made after the default checks.
            QCOMPARE(spy.count(), 4);
            // No await comes before these reads: the setters have already written the preferences
            // when they return.
            QCOMPARE(Preferences::instance().getInt("app_phone_font_size"), std::optional<int>(12));
            QCOMPARE(Preferences::instance().getBool("app_phone_bold"), std::optional<bool>(true));
            QCOMPARE(Preferences::instance().getBool("app_name_bold"), std::optional<bool>(false));
        }
        // A new store (next run) reads them back; the rest keep their defaults.
        AppSettingsProvider store;
        QCOMPARE(store.phoneFontSize(), 12);
        QVERIFY(store.phoneBold());
        QVERIFY(!store.nameBold());
        QCOMPARE(store.emailFontSize(), 8);
        QCOMPARE(store.nameFontSize(), 20);
        QCOMPARE(store.addressFontSize(), 10);
        QCOMPARE(AppSettingsHelper::getPhoneFontSize(), 12);
        QCOMPARE(AppSettingsHelper::getPhoneBold(), true);
    }

    void identityFromServerIsCachedForItsDatabase()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        TestSupport::loginAs(server, QStringLiteral("alpha"));
        const QByteArray logo = pngBytes(Qt::red);
        // Each field covers one case: a name with a line break that has to survive storage, a
        // plain address, an empty phone, a null email, and a key that is not part of the identity.
        scriptIdentity(server,
                       {{"company_name", "دار الأمل\nللنشر"},
                        {"address", "القاهرة"},
                        {"phone", ""},
                        {"email", QJsonValue::Null},
                        {"paperPrice", 3}},
                       QString::fromLatin1(logo.toBase64()));

        AppSettingsProvider store;
        QSignalSpy spy(&store, &AppSettingsProvider::changed);
        await(store.loadFromServer());
        // The settings and the logo come in two answers, yet listeners are told once for the whole
        // load.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(store.companyName(), QStringLiteral("دار الأمل\nللنشر"));
        QCOMPARE(store.address(), QStringLiteral("القاهرة"));
        // Empty or null values leave the field as it was.
        QCOMPARE(store.phone(), AppSettingsProvider::builtInPhone());
        QCOMPARE(store.email(), AppSettingsProvider::builtInEmail());
        QVERIFY(store.hasCustomLogo());
        QCOMPARE(store.logoPath(), QStringLiteral("server_logo"));
        QCOMPARE(store.getLogoBytes(), logo);
        QCOMPARE(AppSettingsHelper::getLogoBytes(), logo);
        QCOMPARE(AppSettingsHelper::getCompanyName(), QStringLiteral("دار الأمل\nللنشر"));
        // The source image is 2 pixels high, so a height of 40 shows that the logo is scaled to
        // the size asked for.
        QCOMPARE(store.buildLogo(40).height(), 40);

        // The prefix is a fixed text, the database name and a colon; the field name follows it, as
        // in app_company_cache:alpha:address.
        QCOMPARE(AppSettingsProvider::cachePrefix(), QStringLiteral("app_company_cache:alpha:"));
        QCOMPARE(pref("app_company_cache:alpha:company_name"), std::optional<QString>("دار الأمل\nللنشر"));
        QCOMPARE(pref("app_company_cache:alpha:address"), std::optional<QString>("القاهرة"));
        // Preferences hold the logo as base64 text, the same form in which the server sends it.
        QCOMPARE(pref("app_company_cache:alpha:logo_b64"),
                 std::optional<QString>(QString::fromLatin1(logo.toBase64())));
        // With a database named in the login, nothing may land under the shared "anon" prefix.
        QVERIFY(!Preferences::instance().contains("app_company_cache:anon:company_name"));
    }

    void emptyServerNameKeepsThePreviousName()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        TestSupport::loginAs(server, QStringLiteral("alpha"));
        AppSettingsProvider store;
        scriptIdentity(server, {{"company_name", "دار الأمل"}}, QJsonValue::Null);
        // Queued behind the answer scripted just above: the first load gets the name, the second
        // an empty one. The single null logo answer serves both loads.
        server.script("GET", "/api/settings", 200, json(QJsonObject{{"company_name", ""}}));
        await(store.loadFromServer());
        await(store.loadFromServer());
        QCOMPARE(store.companyName(), QStringLiteral("دار الأمل"));
    }

    void emptyLogoMeansTheApplicationImage()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        TestSupport::loginAs(server, QStringLiteral("alpha"));
        AppSettingsProvider store;
        scriptIdentity(server, {}, QString::fromLatin1(pngBytes(Qt::red).toBase64()));
        // The first load gets the red logo and the second the empty text, so the second has
        // something to remove.
        server.script("GET", "/api/settings/logo", 200, json(QJsonObject{{"logo", ""}}));
        await(store.loadFromServer());
        // Checked before the second load, since otherwise the missing key below could also mean
        // that the logo was never cached.
        QVERIFY(Preferences::instance().contains("app_company_cache:alpha:logo_b64"));

        await(store.loadFromServer());
        QVERIFY(!store.hasCustomLogo());
        QCOMPARE(store.logoPath(), QString());
        QVERIFY(!Preferences::instance().contains("app_company_cache:alpha:logo_b64"));
        // The image is checked for content first, so that the comparison after it cannot succeed
        // on two empty arrays.
        const QByteArray appImage = AppSettingsProvider::defaultLogoBytes();
        QVERIFY(!appImage.isEmpty());
        QCOMPARE(store.getLogoBytes(), appImage);
        QVERIFY(!store.buildLogo(30).isNull());
    }

    void failedLoadFallsBackToTheCacheOfItsDatabase()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Caches written by hand, as if left by earlier runs: alpha has only a name, beta a name
        // and a phone, and gamma nothing.
        Preferences::instance().setString("app_company_cache:alpha:company_name", "دار ألفا");
        Preferences::instance().setString("app_company_cache:beta:company_name", "دار بيتا");
        Preferences::instance().setString("app_company_cache:beta:phone", "0100");
        // Scripted once, this failure answers all three loads below.
        server.script("GET", "/api/settings", 500, "");
        // The logins are answered in this order, so each later login() call moves the client on to
        // the next database.
        for (const char *database : {"alpha", "beta", "gamma"})
            TestSupport::scriptLogin(server, QStringLiteral("admin"), {}, QString::fromLatin1(database),
                                     QStringLiteral("Admin"));

        TestSupport::login();
        AppSettingsProvider store;
        // Has to be registered before the load. QTest fails the slot if the message never comes,
        // so this also proves that the load went through its failure path.
        QTest::ignoreMessage(QtDebugMsg,
                             "AppSettingsProvider.loadFromServer failed, using cache: تعذر تحميل الإعدادات");
        QSignalSpy spy(&store, &AppSettingsProvider::changed);
        await(store.loadFromServer());
        // Falling back to the cache is announced too, and once, like a successful load.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(store.companyName(), QStringLiteral("دار ألفا"));
        // Fields missing from the cache take the built-in values and are not left blank.
        QCOMPARE(store.address(), AppSettingsProvider::builtInAddress());
        QCOMPARE(store.phone(), AppSettingsProvider::builtInPhone());
        QCOMPARE(store.email(), AppSettingsProvider::builtInEmail());
        QVERIFY(!store.hasCustomLogo());

        // The same store is kept across logins, so what it holds from the previous database has to
        // be replaced by the next load.
        TestSupport::login();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^AppSettingsProvider.loadFromServer failed"));
        await(store.loadFromServer());
        QCOMPARE(store.companyName(), QStringLiteral("دار بيتا"));
        QCOMPARE(store.phone(), QStringLiteral("0100"));

        // A database never seen: the built-in identity.
        TestSupport::login();
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^AppSettingsProvider.loadFromServer failed"));
        await(store.loadFromServer());
        // Neither beta's name nor its phone 0100 carries over: with no cache for gamma, the fields
        // go back to the built-in values.
        QCOMPARE(store.companyName(), kBuiltInName);
        QCOMPARE(store.phone(), AppSettingsProvider::builtInPhone());
    }

    void failedLogoReadAlsoFallsBackToTheCache()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        TestSupport::loginAs(server, QStringLiteral("alpha"));
        Preferences::instance().setString("app_company_cache:alpha:company_name", "دار ألفا");
        // The settings answer succeeds with a new name and only the logo answer fails, so the load
        // breaks halfway.
        server.script("GET", "/api/settings", 200, json(QJsonObject{{"company_name", "جديد"}}));
        server.script("GET", "/api/settings/logo", 500, "");
        AppSettingsProvider store;
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression("^AppSettingsProvider.loadFromServer failed, using cache: "));
        await(store.loadFromServer());
        // The cached name wins over the one just received: half a load is not kept as the
        // identity.
        QCOMPARE(store.companyName(), QStringLiteral("دار ألفا"));
    }

    void logoutResetsIdentityAndRemovesOnlyTheAnonCache()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptIdentity(server, {{"company_name", "دار الأمل"}}, QString::fromLatin1(pngBytes(Qt::blue).toBase64()));
        AppSettingsProvider store;
        // A header-style value, set here to show further down that clearing the identity leaves it
        // alone.
        store.setPhoneFontSize(14);
        // Two logins are queued: the first names the database alpha, the second names none.
        TestSupport::scriptLogin(server, QStringLiteral("admin"), {}, QStringLiteral("alpha"), QStringLiteral("Admin"));
        TestSupport::scriptLogin(server, QStringLiteral("admin"), {}, std::nullopt, QStringLiteral("Admin"));

        // A named database keeps its cache over a logout.
        TestSupport::login();
        await(store.loadFromServer());
        QVERIFY(Preferences::instance().contains("app_company_cache:alpha:company_name"));
        // Created after the load, so it counts only what the clearing announces.
        QSignalSpy spy(&store, &AppSettingsProvider::changed);
        auto clearing = store.clearState(); // as the logout does: started, then the client forgets the login
        // Read before anything is awaited: the fields are already back to the built-in values when
        // clearState returns its task.
        QCOMPARE(store.companyName(), kBuiltInName);
        QVERIFY(!store.hasCustomLogo());
        // The logout finishes before the clearing is awaited, so the clearing has to cope with the
        // login being gone by the time it ends.
        await(ApiSession::logout());
        await(std::move(clearing));
        // Name and logo are reset under a single signal.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pref("app_company_cache:alpha:company_name"), std::optional<QString>("دار الأمل"));
        QVERIFY(Preferences::instance().contains("app_company_cache:alpha:logo_b64"));
        QCOMPARE(store.phoneFontSize(), 14);

        // A token without a database caches under "anon", which the logout removes.
        TestSupport::login();
        QCOMPARE(AppSettingsProvider::cachePrefix(), QStringLiteral("app_company_cache:anon:"));
        await(store.loadFromServer());
        QCOMPARE(pref("app_company_cache:anon:company_name"), std::optional<QString>("دار الأمل"));
        auto clearingAnon = store.clearState();
        await(ApiSession::logout());
        await(std::move(clearingAnon));
        // Goes through the five cached fields one by one; the key is passed as the message so that
        // a failure says which one was left behind.
        for (const char *key : {"company_name", "address", "phone", "email", "logo_b64"})
            QVERIFY2(!Preferences::instance().contains(QStringLiteral("app_company_cache:anon:") + key), key);
        // The second logout ran under "anon", so alpha's cache from the earlier login has to be
        // there still.
        QVERIFY(Preferences::instance().contains("app_company_cache:alpha:company_name"));
    }

    void identitySetterNotifiesThenSavesAndCaches()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        TestSupport::loginAs(server, QStringLiteral("alpha"));
        AppSettingsProvider store;
        // The first save gets the 200 and the second the 500.
        server.script("PUT", "/api/settings", 200, "{}");
        server.script("PUT", "/api/settings", 500, "");
        // Remembers how many requests the login has already made, so that only those of the save
        // are compared below.
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &AppSettingsProvider::changed);
        auto saving = store.setCompanyName("دار جديدة");
        QCOMPARE(spy.count(), 1); // before the request has been answered
        QCOMPARE(store.companyName(), QStringLiteral("دار جديدة"));
        await(std::move(saving));
        QCOMPARE(TestSupport::requestsSince(server, mark), QStringList{"PUT /api/settings"});
        const QJsonObject body = QJsonDocument::fromJson(server.lastRequest().body).object();
        QCOMPARE(body.value("company_name").toString(), QStringLiteral("دار جديدة"));
        // Only the name was set, yet the body carries the other identity fields with their current
        // values as well.
        QCOMPARE(body.value("address").toString(), AppSettingsProvider::builtInAddress());
        QVERIFY(body.contains("phone"));
        QVERIFY(body.contains("email"));
        QCOMPARE(pref("app_company_cache:alpha:company_name"), std::optional<QString>("دار جديدة"));

        // A failed save reaches the caller; the field keeps its new value, the cache is not written.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^AppSettingsProvider._syncToServer failed: "));
        bool failed = false;
        try {
            await(store.setAddress("الجيزة"));
        } catch (const AppException &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(store.address(), QStringLiteral("الجيزة"));
        // The successful name save had cached the whole identity, including the built-in address.
        // That older address is still there, while the store already shows the new one.
        QCOMPARE(pref("app_company_cache:alpha:address"),
                 std::optional<QString>(AppSettingsProvider::builtInAddress()));
    }

    void logoSavesAndRemoval()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        TestSupport::loginAs(server, QStringLiteral("alpha"));
        AppSettingsProvider store;
        // Three answers for the three saves that reach the server: the file, the refused image and
        // the removal. The missing file must use none of them, or the later saves would each get
        // the wrong answer.
        server.script("PUT", "/api/settings/logo", 200, "{}");
        server.script("PUT", "/api/settings/logo", 500, "");
        server.script("PUT", "/api/settings/logo", 200, "{}");
        const qsizetype mark = server.requests().size();

        // A path naming no file is ignored.
        await(store.setLogoPath(sandbox.filePath("missing.png")));
        QCOMPARE(server.requests().size(), mark);

        const QByteArray logo = pngBytes(Qt::green);
        QFile file(sandbox.filePath("logo.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(logo);
        // Closing flushes the bytes to disk; setLogoPath reads the file by its name and could
        // otherwise find it incomplete.
        file.close();
        QSignalSpy spy(&store, &AppSettingsProvider::changed);
        await(store.setLogoPath(file.fileName()));
        // The request carries the file's own bytes in base64, not a newly encoded image.
        QCOMPARE(QJsonDocument::fromJson(server.lastRequest().body).object().value("logo").toString(),
                 QString::fromLatin1(logo.toBase64()));
        QCOMPARE(store.getLogoBytes(), logo);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pref("app_company_cache:alpha:logo_b64"),
                 std::optional<QString>(QString::fromLatin1(logo.toBase64())));

        // A refused save changes nothing and reaches the caller.
        QTest::ignoreMessage(QtDebugMsg, "AppSettingsProvider._setLogoBytes failed: تعذر حفظ شعار الشركة");
        // Unlike the address setter above, which keeps its new value after a failed save, the logo
        // is replaced only once the server has accepted it. The black image differs from the green
        // one, so the next check can tell them apart.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(store.setLogoBytes(pngBytes(Qt::black))));
        QCOMPARE(store.getLogoBytes(), logo);

        // An empty path removes the logo: {"logo": ""}.
        await(store.setLogoPath(QString()));
        const QJsonObject body = QJsonDocument::fromJson(server.lastRequest().body).object();
        // toString() also gives an empty string for a missing or null value, so the type is
        // checked first to prove that an empty text was really sent.
        QVERIFY(body.value("logo").isString());
        QCOMPARE(body.value("logo").toString(), QString());
        QVERIFY(!store.hasCustomLogo());
        QVERIFY(!Preferences::instance().contains("app_company_cache:alpha:logo_b64"));
    }
};

PUBLISHING_TEST(AppSettingsProviderTest)
#include "app_settings_provider_test.moc"
