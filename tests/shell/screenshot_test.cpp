// Renders the login screen and the dashboard under the offscreen platform to PNG files in
// the build folder (tests/screenshots/), so that a reviewer can look at them.
#include "shell_fixture.h"

#include "screens/shell/login_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "support/test_registry.h"
#include "support/typing.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

using namespace ShellTest;

class ScreenshotTest : public QObject
{
    Q_OBJECT

    static QString save(QWidget *window, const QString &name)
    {
        const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        const QImage image = window->grab().toImage();
        return image.save(path) ? path : QString();
    }

private slots:
    void loginAndDashboard()
    {
        TestSupport::ScriptedServer server;  // outlives the client's connections
        Environment env;
        scriptLogin(server, QStringLiteral("admin"), {});
        scriptIdentity(server, QStringLiteral("مؤسسة تافولين للطباعة والنشر"));
        env.saveServer(server.apiBase());
        MyApp &app = env.startWith([] { return new LoginPage; });
        app.window()->resize(1280, 800);
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        auto *login = currentScreen<LoginPage>(app);
        TestSupport::typeText(login->userNameField(), QStringLiteral("admin"));
        TestSupport::typeText(login->passwordField(), QStringLiteral("secret"));
        const QString loginPng = save(app.window(), QStringLiteral("login.png"));
        QVERIFY(!loginPng.isEmpty());
        const QImage loginImage(loginPng);
        QCOMPARE(loginImage.pixelColor(5, 5), QColor(0x66, 0x66, 0x66));  // grey page

        login->loginButton()->click();
        QTRY_VERIFY(currentScreen<PublishingDashboardPage>(app));
        QTest::qWait(50);
        const QString dashboardPng = save(app.window(), QStringLiteral("dashboard.png"));
        QVERIFY(!dashboardPng.isEmpty());
        const QImage dashboardImage(dashboardPng);
        QCOMPARE(dashboardImage.pixelColor(dashboardImage.width() / 2, dashboardImage.height() / 2 + 60),
                 QColor(0x1E, 0x3A, 0x8A));

        auto *dashboard = currentScreen<PublishingDashboardPage>(app);
        dashboard->openDrawer();
        QVERIFY(!save(app.window(), QStringLiteral("dashboard_menu.png")).isEmpty());
        qInfo().noquote() << "screenshots in" << QFileInfo(loginPng).absolutePath();
    }
};

PUBLISHING_TEST(ScreenshotTest)
#include "screenshot_test.moc"
