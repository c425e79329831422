// Enter on a focused button, the login card that grows with its messages, and the main
// window that fits the screen and opens where the user left it.
#include "services/api_session.h"
#include "shell_fixture.h"

#include "app/window_placement.h"
#include "providers/user_provider.h"
#include "screens/shell/startup_gate.h"
#include "support/test_registry.h"
#include "widgets/server_config_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>

using namespace ShellTest;
using TestSupport::ScriptedServer;

namespace {
// Replaces the whole content. The clear is needed because typeText adds to what the field already
// holds, and the text goes in by typing so that the field's edit handling runs as it does for a
// user.
void setField(QLineEdit *field, const QString &text)
{
    field->clear();
    TestSupport::typeText(field, text);
}

// The columns of a button's picture that differ from its fill, inside its border.
QPair<int, int> drawnColumns(QWidget *button)
{
    // The picture is read in its own pixels while the caller compares the result with
    // button->width(), so the two scales have to agree, as they do at a device pixel ratio of 1.
    const QImage image = button->grab().toImage();
    const int inset = 6;
    // The fill is sampled at the left inset, halfway down. This works only while no icon or letter
    // reaches that pixel, otherwise the background itself would count as drawn.
    const QColor fill = image.pixelColor(inset, image.height() / 2);
    // Both ends stay at -1 when no column differs from the fill, and the caller must rule that out
    // before using them as coordinates.
    int first = -1;
    int last = -1;
    for (int x = inset; x < image.width() - inset; ++x) {
        for (int y = inset; y < image.height() - inset; ++y) {
            const QColor c = image.pixelColor(x, y);
            // The summed channel difference must exceed 60, so faint shading is ignored:
            // differences of 20, 20 and 20 do not count, 21, 20 and 20 do.
            if (qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue()) > 60) {
                if (first < 0) first = x;
                // x only rises, so the latest match is the rightmost one. One differing pixel
                // settles a column, which is why the inner loop stops here.
                last = x;
                break;
            }
        }
    }
    return {first, last};
}
}

class EnterKeyTest : public QObject
{
    Q_OBJECT

private slots:
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        QTest::newRow("push button, Return") << "push" << true << int(Qt::Key_Return) << 1;
        // The keypad key has its own code, and the test sends it with the keypad modifier as a
        // real keyboard would, so handling Key_Return alone would fail this row.
        QTest::newRow("push button, keypad Enter") << "push" << true << int(Qt::Key_Enter) << 1;
        QTest::newRow("tool button") << "tool" << true << int(Qt::Key_Return) << 1;
        QTest::newRow("disabled button") << "push" << false << int(Qt::Key_Return) << 0;
        QTest::newRow("check box keeps Enter for its dialog") << "check" << true << int(Qt::Key_Return) << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, kind);
        QFETCH(bool, enabled);
        QFETCH(int, key);
        QFETCH(int, clicks);
        Environment env;
        QAbstractButton *button = nullptr;
        // The factory stores the button through a captured reference, so startWith must have run
        // it before the pointer is used below.
        MyApp &app = env.startWith([&] {
            auto *screen = new QWidget;
            auto *layout = new QVBoxLayout(screen);
            // A second button gives the focus another place to be. Pressing this one by mistake
            // leaves the spy at 0, since it watches only the button under test.
            layout->addWidget(new QPushButton(QStringLiteral("قبله"), screen));
            if (kind == "push")
                button = new QPushButton(QStringLiteral("زر"), screen);
            else if (kind == "tool")
                button = new QToolButton(screen);
            else
                button = new QCheckBox(QStringLiteral("خيار"), screen);
            layout->addWidget(button);
            return screen;
        });
        // The window has to be active first, because a widget in an inactive window does not
        // receive the application's keyboard focus.
        QVERIFY(activate(app.window()));
        // Focus comes before the enabled state because Qt ignores setFocus on a disabled widget.
        // In the disabled row Qt then moves the focus off the button, and Enter must still not
        // click it.
        button->setFocus(Qt::TabFocusReason);
        button->setEnabled(enabled);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        pressKey(Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicked.size(), clicks);
    }

    void enterOnTheLoginCard()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        LoginPage *page = startAtLogin(env, server);
        QVERIFY(activate(env.app->window()));
        // The fields were left untouched, so the press ends in the field checks and needs no
        // scripted login reply. The server button comes second because it opens a dialog over the
        // card.
        page->loginButton()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        QVERIFY(page->userNameError()->isVisible()); // "دخول" ran its checks
        page->serverButton()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        QVERIFY(waitForDialog<ServerConfigDialog>());
    }

    void enterInTheServerDialogTestsThenSaves()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        server.script("GET", "/api/ping", 200);
        MyApp &app = env.startWith([] { return new QWidget; });
        // The dialog is started without being awaited, since the test itself has to press its
        // keys. waitForDialog then hands over the open dialog.
        auto task = showServerConfigDialog(app.navigator()->current());
        auto *dialog = waitForDialog<ServerConfigDialog>();
        QVERIFY(dialog && activate(dialog));
        // The origin is what gets typed, while the saved value is compared with apiBase() at the
        // end, so the dialog has to derive one from the other.
        setField(dialog->addressField(), server.origin());
        // The focused button first.
        dialog->testButton()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        // The ping is answered through the event loop, hence the retrying check. The count after
        // it shows that one key press sent exactly one request.
        QTRY_VERIFY(dialog->saveButton()->isEnabled());
        QCOMPARE(countRequests(server, "GET", "/api/ping"), 1);
        // In the field, Enter presses the default button: the save, now that this address
        // has passed; after an edit, the test again.
        QCOMPARE(dialog->defaultButton(), dialog->saveButton());
        // Adding "/x" makes an address that was not tested, so the default moves to the test
        // button. Restoring the tested address moves it back without another ping, which the final
        // count of 1 confirms.
        setField(dialog->addressField(), server.origin() + QStringLiteral("/x"));
        QCOMPARE(dialog->defaultButton(), dialog->testButton());
        setField(dialog->addressField(), server.origin());
        QCOMPARE(dialog->defaultButton(), dialog->saveButton());
        dialog->addressField()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        // The dialog must be gone before the base URL is read, because closing is the sign that
        // the save went through.
        QTRY_VERIFY(!openDialog<ServerConfigDialog>());
        QCOMPARE(ApiSession::baseUrl(), server.apiBase());
        QCOMPARE(countRequests(server, "GET", "/api/ping"), 1);
    }

    void enterOnTheDashboardLogout()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        PublishingDashboardPage *dashboard = loginToDashboard(env, server, "admin", {});
        QVERIFY(dashboard && activate(env.app->window()));
        dashboard->logoutButton()->setFocus(Qt::TabFocusReason);
        pressKey(Qt::Key_Return);
        // Both checks run without waiting: by the time pressKey returns, the login page must be
        // current and the user cleared.
        QVERIFY(currentScreen<LoginPage>(*env.app));
        QVERIFY(!env.app->userProvider()->currentUser());
    }
};

class LoginCardTest : public QObject
{
    Q_OBJECT

private slots:
    void theCardGrowsWithItsMessages_data()
    {
        // An empty failure selects the field checks, which need no server. Any other text is both
        // the body of the scripted reply and the switch to the error label.
        QTest::addColumn<QString>("failure");
        QTest::newRow("field checks") << QString();
        QTest::newRow("long failure text")
            << QStringLiteral("تعذر الاتصال بالسيرفر لأن العنوان المحفوظ لا يرد على الطلبات خلال المهلة المحددة، "
                              "تأكد من تشغيل السيرفر ومن صحة العنوان ثم حاول مرة أخرى");
    }
    void theCardGrowsWithItsMessages()
    {
        QFETCH(QString, failure);
        ScriptedServer server; // outlives the client's connections
        Environment env;
        // The reply is scripted before the page can send its login request. The plain text body is
        // what the error label has to find room for.
        if (!failure.isEmpty()) server.script("POST", "/api/auth/login", 500, failure.toUtf8(), "text/plain");
        LoginPage *page = startAtLogin(env, server);
        // A fixed size makes the room for the card the same in both rows, whatever size the window
        // opened at.
        env.app->window()->resize(1366, 700);
        QVERIFY(QTest::qWaitForWindowExposed(env.app->window()));
        // The field checks show their messages within the click, so they are checked at once. The
        // server's failure arrives later through the event loop and needs the retrying check.
        if (failure.isEmpty()) {
            page->loginButton()->click();
            QVERIFY(page->userNameError()->isVisible() && page->passwordError()->isVisible());
        } else {
            fillAndLogin(page, QStringLiteral("admin"), QStringLiteral("pw"));
            QTRY_VERIFY(page->errorLabel()->isVisible());
        }
        QTest::qWait(20); // the layouts settle
        QFrame *card = page->card();
        // Centred across the page.
        const QPoint cardCentre = card->mapTo(env.app->window(), card->rect().center());
        // The centre is first mapped to window coordinates. In a window 1366 wide the middle is
        // 683, so a card centre from 675 to 691 passes.
        QVERIFY(qAbs(cardCentre.x() - env.app->window()->width() / 2) <= 8);
        // The mark is found by its object name, so that name is part of what this test relies on.
        // Its pixmap size is taken in device independent units to be comparable with the widget's
        // height.
        auto *mark = card->findChild<QLabel *>(QStringLiteral("ProductMark"));
        const QSize markSize = mark->pixmap().deviceIndependentSize().toSize();
        // The product mark keeps its whole height, every line stays inside the card and
        // nothing overlaps the next line.
        QVERIFY2(mark->height() >= markSize.height(), qPrintable(QString::number(mark->height())));
        // Holds the bottom of the previous visible line, so the list below must run from top to
        // bottom as on the card. QRect::bottom() is top + height - 1: a line at 10 with height 20
        // ends at 29, and the next may start at 29 or lower.
        int bottom = 0;
        for (QWidget *line :
             {static_cast<QWidget *>(mark), static_cast<QWidget *>(page->userNameField()),
              static_cast<QWidget *>(page->passwordField()), static_cast<QWidget *>(page->errorLabel()),
              static_cast<QWidget *>(page->loginButton()), static_cast<QWidget *>(page->serverButton())}) {
            // A hidden line takes no space in the layout and its old rectangle means nothing. In
            // the field checks row this skips the error label.
            if (line->isHidden()) continue;
            const QRect r(line->mapTo(card, QPoint(0, 0)), line->size());
            QVERIFY2(card->rect().contains(r) && r.top() >= bottom, qPrintable(line->objectName()));
            bottom = r.bottom();
        }
        // For wrapped text heightForWidth gives the height needed at the current width, so a label
        // squeezed to fewer lines than its text takes fails here.
        if (!failure.isEmpty())
            QVERIFY(page->errorLabel()->height() >= page->errorLabel()->heightForWidth(page->errorLabel()->width()));
    }

    void aFieldErrorGoesWhenTheFieldIsEdited()
    {
        ScriptedServer server; // outlives the client's connections
        Environment env;
        LoginPage *page = startAtLogin(env, server);
        // Both fields are still empty, so one click marks both. The message and the "invalid"
        // property of a field must appear and go together, each field on its own.
        page->loginButton()->click();
        QVERIFY(page->userNameError()->isVisible() && page->passwordError()->isVisible());
        QVERIFY(page->userNameField()->property("invalid").toBool());
        TestSupport::typeText(page->userNameField(), QStringLiteral("أ"));
        QVERIFY(!page->userNameError()->isVisible());
        QVERIFY(!page->userNameField()->property("invalid").toBool());
        QVERIFY(page->passwordError()->isVisible()); // the other field's error stays
        TestSupport::typeText(page->passwordField(), QStringLiteral("x"));
        QVERIFY(!page->passwordError()->isVisible());
        QVERIFY(!page->passwordField()->property("invalid").toBool());
    }
};

class FullWidthButtonTest : public QObject
{
    Q_OBJECT

private slots:
    // The icon and the label of a wide button sit together in its middle.
    void iconAndLabelSitTogetherCentred()
    {
        Environment env;
        // The address has to be saved before the start, because the startup check reads it then.
        // Its failure is what brings up the gate's two wide buttons.
        env.saveServer(unreachableApiBase());
        MyApp &app = env.start();
        app.window()->resize(1000, 700);
        auto *gate = currentScreen<StartupGate>(app);
        // A failing connection can take a while, so the wait allows 15 seconds rather than the
        // default of QTRY_VERIFY.
        QTRY_VERIFY_WITH_TIMEOUT(gate->checkDone() && gate->serverError(), 15000);
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        for (QPushButton *button : {gate->retryButton(), gate->changeServerButton()}) {
            // Only a button much wider than its content can show the icon and the label drifting
            // apart, so a narrow one would make the checks below meaningless.
            QVERIFY(button->width() > 300);
            const auto [first, last] = drawnColumns(button);
            QVERIFY(first >= 0);
            // In a button 400 wide, content from column 150 to 247 has its centre at 198, which is
            // 2 from the middle at 200 and passes.
            const int groupCentre = (first + last) / 2;
            QVERIFY2(
                qAbs(groupCentre - button->width() / 2) <= 6,
                qPrintable(
                    QStringLiteral("%1: %2..%3 in %4").arg(button->text()).arg(first).arg(last).arg(button->width())));
            // Centring alone is not enough: in a button 400 wide, an icon at 20 and a label ending
            // at 380 also centre on 200, but their span of 360 is over the limit of 200.
            QVERIFY(last - first < button->width() / 2);
        }
    }
};

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    // The window's own geometry; with a window manager's frame (its title bar 20 px high,
    // borders of 1 and 5), the frame is what stays within the area: the title bar is on the
    // screen.
    void firstGeometryFitsTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("expected");
        const QMargins none;
        // QMargins takes left, top, right, bottom, so this frame adds 2 to the width and 25 to the
        // height.
        const QMargins framed(1, 20, 1, 5);
        QTest::newRow("large screen") << QRect(0, 0, 1920, 1080) << none << QRect(320, 140, 1280, 800);
        // Each axis is fitted on its own. The width fits and is centred, (1366 - 1280) / 2 = 43,
        // while 800 is more than 736, so the height is cut to 736 and starts at the panel's edge,
        // 32.
        QTest::newRow("1366x768 under a top panel") << QRect(0, 32, 1366, 736) << none << QRect(43, 32, 1280, 736);
        QTest::newRow("small screen") << QRect(0, 0, 1024, 600) << none << QRect(0, 0, 1024, 600);
        // The area's origin is added to the centring offset: 1920 + 43 = 1963.
        QTest::newRow("second screen on the right") << QRect(1920, 0, 1366, 768) << none << QRect(1963, 0, 1280, 768);
        QTest::newRow("exactly the preferred size") << QRect(0, 0, 1280, 800) << none << QRect(0, 0, 1280, 800);
        // The height left inside the frame is 768 - 25 = 743, below a title bar of 20. Across, the
        // frame is 1282 wide and starts at 42, so the window itself starts at 43.
        QTest::newRow("framed, 1366x768") << QRect(0, 0, 1366, 768) << framed << QRect(43, 20, 1280, 743);
        QTest::newRow("framed, under a top panel") << QRect(0, 32, 1366, 736) << framed << QRect(43, 52, 1280, 711);
        // The frame is centred, not the window: (1080 - 825) / 2 rounds down to 127, and the title
        // bar's 20 brings the window to 147.
        QTest::newRow("framed, large screen") << QRect(0, 0, 1920, 1080) << framed << QRect(320, 147, 1280, 800);
        QTest::newRow("framed, small screen") << QRect(0, 0, 1024, 600) << framed << QRect(1, 20, 1022, 575);
        QTest::newRow("framed, second screen") << QRect(1366, 0, 1366, 768) << framed << QRect(1409, 20, 1280, 743);
    }
    void firstGeometryFitsTheAvailableArea()
    {
        QFETCH(QRect, available);
        QFETCH(QMargins, frame);
        QFETCH(QRect, expected);
        const QRect placed = WindowPlacement::firstGeometry(available, WindowPlacement::preferredSize, frame);
        QCOMPARE(placed, expected);
        // This holds the rule apart from the table: in the "framed, 1366x768" row, adding the
        // margins gives (42, 0) with 1282x768, which just fits.
        QVERIFY(available.contains(placed.marginsAdded(frame)));
    }

    void theFirstWindowFitsTheScreen()
    {
        // This covers a first start, so no geometry may be stored yet. A stored one would decide
        // the position instead, as the next test shows.
        Environment env;
        MyApp &app = env.startWith([] { return new QWidget; });
        // The frame's size is dependable only once the window is on the screen, so frameGeometry()
        // is read after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(app.window()));
        const QRect available = app.window()->screen()->availableGeometry();
        QVERIFY2(available.contains(app.window()->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                                .arg(app.window()->frameGeometry().x())
                                .arg(app.window()->frameGeometry().y())
                                .arg(app.window()->frameGeometry().width())
                                .arg(app.window()->frameGeometry().height())
                                .arg(available.x())
                                .arg(available.y())
                                .arg(available.width())
                                .arg(available.height())));
        // At most the preferred size, centred; on a screen smaller than that, as large as it.
        const QRect frame = app.window()->frameGeometry();
        QVERIFY(app.window()->width() <= WindowPlacement::preferredSize.width()
                && app.window()->height() <= WindowPlacement::preferredSize.height());
        // One pixel of tolerance covers an odd remainder that cannot be halved evenly.
        QVERIFY(qAbs(frame.center().x() - available.center().x()) <= 1
                && qAbs(frame.center().y() - available.center().y()) <= 1);
        // The axes are checked apart: with 1366x736 available the width check is skipped, while
        // the frame's height must be exactly 736.
        if (available.width() <= WindowPlacement::preferredSize.width()) QCOMPARE(frame.width(), available.width());
        if (available.height() <= WindowPlacement::preferredSize.height()) QCOMPARE(frame.height(), available.height());
    }

    void theWindowOpensWhereItWasLeft()
    {
        Environment env;
        // A pointer rather than a reference, because it has to follow the second application
        // started below.
        MyApp *app = &env.startWith([] { return new QWidget; });
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        const QRect left(40, 30, 700, 500);
        app->window()->setGeometry(left);
        // A window system may apply a new geometry late, so the test waits for it. Closing earlier
        // could store the old rectangle.
        QTRY_COMPARE(app->window()->geometry(), left);
        // Destroying the application ends the first session, and the geometry must be stored by
        // then. The second start uses the same Environment, so it finds the stored value.
        env.app.reset();
        QVERIFY(Preferences::instance().contains(WindowPlacement::geometryKey));

        app = &env.startWith([] { return new QWidget; });
        QVERIFY(QTest::qWaitForWindowExposed(app->window()));
        QCOMPARE(app->window()->geometry(), left);
    }
};

// The classes above use Q_OBJECT in a source file, so the generated moc code is included at the
// end, after their definitions.
PUBLISHING_TEST(EnterKeyTest)
PUBLISHING_TEST(LoginCardTest)
PUBLISHING_TEST(FullWidthButtonTest)
PUBLISHING_TEST(WindowPlacementTest)
#include "keyboard_and_window_test.moc"
