// The main window stays within its screen while the clerk goes from screen to screen: no
// screen grows it past the screen's available area (where its foot, the totals, would be
// cut off and the grown size remembered), and a remembered place larger than the screen is
// not restored.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"

#include "app/window_placement.h"
#include "platform/preferences.h"
#include "providers/publishing_employee_provider.h"
#include "screens/accounting/accounting_dashboard_page.h"
#include "screens/admin/publishing_settings_page.h"
#include "screens/staff/publishing_employee_list_page.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "widgets/publishing_drawer.h"
#include "widgets/screen_frame.h"

#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

using namespace ShellTest;
using TestSupport::await;

namespace {

// The side menu entry of that title, opened as the clerk opens it from the screen shown.
QWidget *openFromMenu(MyApp &app, const QString &title)
{
    auto *frame = qobject_cast<ScreenFrame *>(app.navigator()->current());
    if (!frame) return nullptr;
    frame->openDrawer();
    if (!frame->drawer()->item(title)) return nullptr;
    frame->drawer()->item(title)->click();
    return app.navigator()->current();
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class WindowFitsTest : public QObject
{
    Q_OBJECT

private slots:
    void noScreenGrowsTheWindowPastTheScreen()
    {
        ScreenTest::Session s(ScreenTest::Session::Start::Later);
        s.startWith([] { return new QWidget; });
        s.signIn();
        QMainWindow *window = s.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        s.app->navigator()->clearAndShow(AppScreens::dashboard());
        await(ApiService::addEmployee(TestSupport::Records::employee("e1", "سعاد", "monthly", 3000)));
        const QRect available = window->screen()->availableGeometry();
        const QSize first = window->size();
        QStringList grew;
        const auto step = [&](const QString &what) {
            QTest::qWait(50);
            QCoreApplication::processEvents();
            if (!available.contains(window->frameGeometry()) || window->size() != first)
                grew
                    << QStringLiteral("%1: %2 in %3").arg(what, describe(window->frameGeometry()), describe(available));
        };

        // The finance home, its ledger and back, its chart of accounts and back.
        auto *home = qobject_cast<AccountingDashboardPage *>(openFromMenu(*s.app, QStringLiteral("الإدارة المالية")));
        QVERIFY(home);
        step(QStringLiteral("accounting home"));
        for (const QString &card :
             {QStringLiteral("دفتر الأستاذ"), QStringLiteral("دليل الحسابات"), QStringLiteral("إحصائيات العمليات")}) {
            home->card(card)->click();
            step(card);
            auto *frame = qobject_cast<ScreenFrame *>(s.app->navigator()->current());
            QVERIFY(frame && frame != home);
            frame->menuButton()->click();
            QCOMPARE(s.app->navigator()->current(), home);
            step(card + QStringLiteral(" closed"));
        }
        // The settings and each of their tabs, the chart's and the backups' among them.
        auto *settings = qobject_cast<PublishingSettingsPage *>(openFromMenu(*s.app, QStringLiteral("الإعدادات")));
        QVERIFY(settings);
        for (int tab = 0; tab < settings->tabs()->count(); ++tab) {
            settings->tabs()->setCurrentIndex(tab);
            step(settings->tabs()->tabText(tab));
        }
        settings->tabs()->setCurrentIndex(0);
        step(QStringLiteral("settings back on its first tab"));
        // The staff list, the employee form and the month page over it.
        auto *staff = qobject_cast<PublishingEmployeeListPage *>(openFromMenu(*s.app, QStringLiteral("شؤون العاملين")));
        QVERIFY(staff);
        QTRY_VERIFY(!s.app->publishingEmployeeProvider()->isLoading() && staff->table()->model()->rowCount() == 1);
        step(QStringLiteral("staff list"));
        staff->addEmployeeButton()->click();
        step(QStringLiteral("add employee"));
        qobject_cast<ScreenFrame *>(s.app->navigator()->current())->menuButton()->click();
        QCOMPARE(s.app->navigator()->current(), staff);
        staff->openAttendance(s.app->publishingEmployeeProvider()->employees().first());
        step(QStringLiteral("month page"));

        QVERIFY2(grew.isEmpty(), qPrintable(grew.join(QStringLiteral("\n"))));
    }

    void aRememberedPlaceLargerThanTheScreenIsNotRestored()
    {
        ScreenTest::Session s(ScreenTest::Session::Start::Later);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The place a window grown past the screen left behind.
        {
            QWidget grown;
            grown.setGeometry(available.x(), available.y(), available.width(), available.height() + 49);
            Preferences::instance().setString(WindowPlacement::geometryKey,
                                              QString::fromLatin1(grown.saveGeometry().toBase64()));
        }
        s.startWith([] { return new QWidget; });
        QMainWindow *window = s.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(describe(window->frameGeometry()) + " in " + describe(available)));

        // Nor is a window larger than the screen remembered so.
        window->resize(available.width(), available.height() + 49);
        WindowPlacement::remember(window);
        s.env.app.reset();
        s.startWith([] { return new QWidget; });
        QVERIFY(QTest::qWaitForWindowExposed(s.app->window()));
        QVERIFY(available.contains(s.app->window()->frameGeometry()));
    }
};

PUBLISHING_TEST(WindowFitsTest)
#include "window_fits_test.moc"
