// The server address tab: the address in use with and without "/api", the probe of a typed
// address, and a save that moves the program to another server and asks for a new login.
#include "admin_fixture.h"
#include "services/api_session.h"

#include "platform/preferences.h"
#include "screens/admin/publishing_settings_page.h"
#include "screens/admin/server_settings_tab.h"
#include "screens/shell/login_page.h"
#include "support/reading_order.h"
#include "support/test_registry.h"
#include "support/typing.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

using namespace AdminTest;
using TestSupport::await;

namespace {
// Selects the server tab before asking for it, because serverTab() gives null until that tab has
// been opened. The page destroys the tab again when another one is selected, so the pointer
// returned here is good only while this tab stays current.
ServerSettingsTab *openServerTab(Session &session)
{
    auto *page = session.show(session.newSettingsPage());
    page->tabs()->setCurrentIndex(PublishingSettingsPage::ServerTab);
    return page->serverTab();
}
} // namespace

// Each slot builds its own Session, so no slot relies on an address, a token or a preference left
// by another, and they can run alone or in any order.
class ServerTabTest : public QObject
{
    Q_OBJECT
private slots:
    void showsTheAddressInUseAndProbesTheTypedOne()
    {
        Session session;
        ServerSettingsTab *tab = openServerTab(session);
        // The label shows the address with "/api", while the field below holds the origin without
        // it. The two must not be mixed up when a test types an address.
        QCOMPARE(tab->currentServerLabel()->text(), session.server.apiBase());
        QVERIFY(tab->currentServerBox()->isVisible());
        QCOMPARE(tab->addressField()->text(), session.server.origin());
        QVERIFY(!tab->messageBox()->isVisible());
        // "/api" reads as written, its slash first, in the Arabic note.
        const auto *note = tab->findChild<QLabel *>(QStringLiteral("ApiSuffixNote"));
        QVERIFY(note && note->isVisible());
        // U+200E, the left-to-right mark, stands before the slash. A slash has no direction of its
        // own, so without the mark the Arabic around it could draw it on the wrong side of "api".
        QCOMPARE(note->text(), QStringLiteral("أدخل رابط السيرفر كاملاً وسيُضاف \u200E/api تلقائياً"));
        // An empty result means the order is right. Comparing with QString() rather than testing a
        // flag puts the returned text into the failure message.
        QCOMPARE(TestSupport::readsLeftToRight(note->text(), QStringLiteral("/api"), note->font()), QString());

        // Three blanks count as no address at all, and the answer is a notice, not the tab's
        // message box.
        retype(tab->addressField(), QStringLiteral("   "));
        tab->testButton()->click();
        QCOMPARE(waitForNotice(tab, QStringLiteral("رابط")), QStringLiteral("يرجى إدخال رابط السيرفر"));

        retype(tab->addressField(), session.server.origin());
        // Return in the field starts the same probe as the button.
        QTest::keyClick(tab->addressField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(tab->messageBox()->isVisible(), 10000);
        QCOMPARE(tab->messageLabel()->text(), QStringLiteral("تم الاتصال بنجاح"));
        QVERIFY(tab->testButton()->isEnabled());

        // chopped(4) drops the last four characters, the length of "/api", since the field takes
        // an origin.
        retype(tab->addressField(), ShellTest::unreachableApiBase().chopped(4));
        tab->testButton()->click();
        // The box may still be up from the successful probe, so its visibility alone proves
        // nothing. The button being enabled as well marks the end of this probe.
        QTRY_VERIFY_WITH_TIMEOUT(tab->messageBox()->isVisible() && tab->testButton()->isEnabled(), 15000);
        QVERIFY2(tab->messageLabel()->text().startsWith(QStringLiteral("تعذر الاتصال: ")),
                 qPrintable(tab->messageLabel()->text()));
    }

    void savingTheSameAddressKeepsTheLogin()
    {
        Session session;
        ServerSettingsTab *tab = openServerTab(session);
        // A failed probe comes first so that a message is on screen. Without it, the later check
        // that saving hides the box would pass with nothing to hide.
        retype(tab->addressField(), ShellTest::unreachableApiBase().chopped(4));
        tab->testButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(tab->messageBox()->isVisible(), 15000);
        retype(tab->addressField(), session.server.origin());
        tab->saveButton()->click();
        QCOMPARE(waitForNotice(tab, QStringLiteral("السيرفر")), QStringLiteral("تم حفظ إعدادات السيرفر بنجاح"));
        QVERIFY(!tab->messageBox()->isVisible());
        QVERIFY(ApiSession::token().has_value());
        QVERIFY(session.app->userProvider()->currentUser().has_value());
        const QStringList saved =
            Preferences::instance().getStringList(QStringLiteral("saved_servers")).value_or(QStringList());
        // Exactly one entry: saving the address already in use must not list it twice. If the
        // preference is missing, value_or gives an empty list and the count is 0, which fails
        // here.
        QCOMPARE(saved.count(session.server.apiBase()), 1);
    }

    void anotherAddressDropsTheTokenAndAsksForALogin()
    {
        Session session;
        // A second server on a port of its own, so the save is a real move and not a return to the
        // same address.
        TestSupport::LocalServer other;
        ServerSettingsTab *tab = openServerTab(session);
        // Typed without a scheme: "http://" is added and "/api" appended.
        const QString typed = QStringLiteral("127.0.0.1:%1").arg(other.port());
        retype(tab->addressField(), typed);
        tab->saveButton()->click();
        // The login page takes over the window, so nothing below uses the tab pointer again.
        QTRY_VERIFY_WITH_TIMEOUT(ShellTest::currentScreen<LoginPage>(*session.app), 10000);
        QCOMPARE(ApiSession::baseUrl(), other.apiBase());
        QCOMPARE(Preferences::instance().getString(QStringLiteral("server_url")).value_or(QString()), other.apiBase());
        QVERIFY(!ApiSession::token().has_value());
        QVERIFY(!session.app->userProvider()->currentUser().has_value());
        QVERIFY(Preferences::instance()
                    .getStringList(QStringLiteral("saved_servers"))
                    .value_or(QStringList())
                    .contains(other.apiBase()));
        // The new server answers a login of its own.
        await(session.app->userProvider()->login(TestSupport::LocalServer::adminUsername(),
                                                 TestSupport::LocalServer::adminPassword()));
        QVERIFY(ApiSession::token().has_value());
    }
};

PUBLISHING_TEST(ServerTabTest)
#include "server_tab_test.moc"
