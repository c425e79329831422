// The user-interface kit: navigation stack, snack bars, alert and confirmation dialogs,
// the working-screen frame with its spinner and load-failure notice.
#include "shell_fixture.h"

#include "models/app_exception.h"
#include "providers/user_provider.h"
#include "screens/sales/sales_invoice_page.h"
#include "screens/shell/publishing_dashboard_page.h"
#include "screens/treasury/house_treasury_page.h"
#include "support/await.h"
#include "support/test_registry.h"
#include "widgets/alert_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/document_editor.h"
#include "widgets/kit/editor_controls.h"
#include "widgets/kit/names_dialog.h"
#include "widgets/publishing_drawer.h"
#include "widgets/screen_frame.h"
#include "widgets/server_config_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <atomic>

using namespace ShellTest;

namespace {
// A store as the screens see one: flags and a changed() signal.
class FakeStore : public QObject
{
    Q_OBJECT
public:
    bool loading = false;
    QString failure;
    int retries = 0;
    // Both fields are written before changed() goes out, because the frame under test reads them
    // through callbacks while it handles the signal.
    void set(bool l, const QString &f)
    {
        loading = l;
        failure = f;
        emit changed();
    }
signals:
    void changed();
};

QWidget *labelled(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}
}

// Qt Test runs init() and cleanup() around every test function and every data row, so each starts
// with a new application whose stack holds just the screen "first" (depth 1).
class WidgetKitTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<MyApp> app;
    std::unique_ptr<QTemporaryDir> dir;

private slots:
    void init()
    {
        // The window remembers its place: in a throwaway store, never the user's own.
        dir = std::make_unique<QTemporaryDir>();
        // Installed before MyApp exists, so whatever the window reads on opening already comes
        // from the temporary file.
        Preferences::install(std::make_unique<Preferences>(dir->filePath(QStringLiteral("prefs.ini"))));
        app = std::make_unique<MyApp>();
        app->openWindow(labelled(QStringLiteral("first")));
    }
    void cleanup()
    {
        // The order matters: dialogs close while their window still exists, then the application
        // goes and its deferred deletions run. Only after that are the preferences uninstalled and
        // the folder removed, so a late write still lands in the throwaway file.
        closeAllDialogs();
        app.reset();
        flushDeletes();
        Preferences::install(nullptr);
        dir.reset();
    }

    void pointingIconsAreMirroredRightToLeft_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("logout") << "log-out" << true;
        QTest::newRow("back") << "arrow-left" << true;
        QTest::newRow("forward") << "arrow-right" << true;
        QTest::newRow("users keep their look") << "users" << false;
        QTest::newRow("wallet keeps its look") << "wallet" << false;
    }
    void pointingIconsAreMirroredRightToLeft()
    {
        QFETCH(QString, name);
        QFETCH(bool, mirrored);
        // The first picture relies on the application already running right to left; a direction
        // left over from elsewhere would make both pictures the same.
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        const QImage rightToLeft = Theme::iconPixmap(name, Theme::primary, 24).toImage();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        const QImage leftToRight = Theme::iconPixmap(name, Theme::primary, 24).toImage();
        // The direction belongs to the whole application. It is put back before the first check on
        // the pictures, since a failing check returns from the function at once and later tests
        // would run left to right.
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // Alike up to the antialiasing of a few edge pixels.
        const auto alike = [](const QImage &a, const QImage &b) {
            // Sums the differences in opacity over all pixels and ignores colour. The limit is
            // 1020, four fully opaque pixels: 30 edge pixels off by 20 add up to 600 and pass,
            // while five pixels going from clear to opaque give 1275 and do not. Both images must
            // have the same size, as the loops follow the first.
            qint64 difference = 0;
            for (int y = 0; y < a.height(); ++y)
                for (int x = 0; x < a.width(); ++x)
                    difference += qAbs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y)));
            return difference < 255 * 4;
        };
        // Flips left and right only; the second argument leaves top and bottom as they are.
        const QImage flipped = leftToRight.mirrored(true, false);
        QVERIFY(!alike(leftToRight, flipped)); // the icon is not symmetric
        // The two checks together pin the result down: "log-out" must match the flipped picture
        // and not the plain one, "users" the other way round. A symmetric icon would match both,
        // which is why asymmetry is checked first.
        QCOMPARE(alike(rightToLeft, flipped), mirrored);
        QCOMPARE(alike(rightToLeft, leftToRight), !mirrored);
    }

    void themeIsArabicRightToLeftWithCairo()
    {
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(QLocale().language(), QLocale::Arabic);
        QCOMPARE(QLocale().territory(), QLocale::Egypt);
        QCOMPARE(QApplication::font().family(), Theme::fontFamily());
        // Only the beginning is compared, so a family name that carries something after "Cairo"
        // passes too.
        QVERIFY(Theme::fontFamily().startsWith(QStringLiteral("Cairo")));
        QCOMPARE(app->window()->windowTitle(), QStringLiteral("نظام إدارة النشر"));
        // Qt's own dialog texts come in Arabic.
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QStringLiteral("Cancel"));
        // Icons are drawn from the shipped line-icon set.
        QVERIFY(!Theme::iconPixmap(QStringLiteral("house"), Theme::brandOrange, 24).isNull());
        // An unknown name gives a null pixmap rather than a placeholder, which is what gives the
        // check on "house" its meaning.
        QVERIFY(Theme::iconPixmap(QStringLiteral("no-such-icon"), Theme::brandOrange).isNull());
    }

    // Follows one stack through its operations. The QPointers turn null when their widget is
    // destroyed, which tells a screen that is merely off the stack from one that is gone.
    void navigatorReplacePushClearAndPop()
    {
        Navigator *nav = app->navigator();
        QPointer<QWidget> first = nav->current();
        QWidget *second = labelled(QStringLiteral("second"));
        nav->push(second);
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->current(), second);

        QWidget *third = labelled(QStringLiteral("third"));
        nav->replace(third);
        // Replacing swaps the top screen only: the depth stays at 2 and "first" remains
        // underneath.
        QCOMPARE(nav->depth(), 2);
        QCOMPARE(nav->screens().first(), first.data());
        QVERIFY(!Navigator::isMounted(second));
        QVERIFY(Navigator::isMounted(third));
        // The guard is taken after the replacement, so it relies on the old screen being unmounted
        // at once but deleted later. The flush that follows runs that deferred deletion.
        QPointer<QWidget> secondGuard(second);
        flushDeletes();
        QVERIFY(secondGuard.isNull());

        QVERIFY(nav->pop());
        QCOMPARE(nav->current(), first.data());
        QVERIFY(!nav->pop()); // the last screen stays

        // By now "third" has been popped and awaits its deletion. The one flush further down
        // therefore has to account for it as well as for "first", which clearAndShow() drops.
        QPointer<QWidget> thirdGuard(third);
        QWidget *only = labelled(QStringLiteral("only"));
        nav->push(labelled(QStringLiteral("x")));
        nav->clearAndShow(only);
        QCOMPARE(nav->depth(), 1);
        QCOMPARE(nav->current(), only);
        flushDeletes();
        QVERIFY(first.isNull());
        QVERIFY(thirdGuard.isNull());
        QCOMPARE(Navigator::of(only), nav);
    }

    void snackBarsKindsDurationsAndReplacement()
    {
        QWidget *screen = app->navigator()->current();
        SnackBar *ok = SnackBar::success(screen, QStringLiteral("تم الحفظ"));
        QVERIFY(ok);
        QCOMPARE(ok->kind(), SnackBar::Kind::Success);
        // With no duration given, a success notice gets 4000 ms.
        QCOMPARE(ok->durationMs(), 4000);
        QCOMPARE(ok->property("kind").toString(), QStringLiteral("success"));
        QCOMPARE(SnackBar::current(screen), ok);

        // A new notice replaces the one on screen.
        SnackBar *failed = SnackBar::error(screen, QStringLiteral("خطأ في الحفظ: x"));
        QCOMPARE(SnackBar::current(screen), failed);
        QCOMPARE(failed->property("kind").toString(), QStringLiteral("error"));
        QVERIFY(failed->isVisible());

        // It disappears by itself after its time.
        QPointer<SnackBar> brief = SnackBar::show(screen, QStringLiteral("قصير"), SnackBar::Kind::Info, 50);
        // Waiting here keeps the event loop turning, which both the 50 ms timer and the deletion
        // need. A null pointer shows that the notice was destroyed and not just hidden.
        QTRY_VERIFY_WITH_TIMEOUT(brief.isNull(), 2000);
        QVERIFY(!SnackBar::current(screen));
    }

    void snackBarWithActionStaysUntilDismissed()
    {
        QWidget *screen = app->navigator()->current();
        int opened = 0;
        QPointer<SnackBar> bar =
            SnackBar::showWithAction(screen, QStringLiteral("تم تحميل النموذج بنجاح في: /tmp/x.xlsx"),
                                     QStringLiteral("فتح"), [&] { ++opened; });
        QVERIFY(bar);
        QCOMPARE(bar->actionButton()->text(), QStringLiteral("فتح"));
        // qWait() processes events for the 300 ms, so a short timer would have had its chance to
        // remove the notice.
        QTest::qWait(300);
        QVERIFY(bar); // no timer
        bar->actionButton()->click();
        QCOMPARE(opened, 1);
        // Using the action also dismisses the notice.
        QTRY_VERIFY(bar.isNull());

        bar = SnackBar::showWithAction(screen, QStringLiteral("x"), QStringLiteral("فتح"), [&] { ++opened; });
        bar->closeButton()->click();
        QTRY_VERIFY(bar.isNull());
        // Still 1 from the first notice: closing the second one must not run its action.
        QCOMPARE(opened, 1);
    }

    void aFailureStaysUntilTheUserActs()
    {
        QWidget *screen = app->navigator()->current();
        QPointer<SnackBar> failed = SnackBar::error(screen, QStringLiteral("خطأ في الحفظ: أُغلق الاتصال"));
        QVERIFY(failed);
        // Raised from the window instead of the screen, yet it takes the failure's place and is
        // found through the screen: both lead to the same spot for notices.
        QPointer<SnackBar> saved = SnackBar::show(app->window(), QStringLiteral("تم الحفظ"), SnackBar::Kind::Success);
        QCOMPARE(SnackBar::current(screen), saved.data());
        // The replaced notice may be deleted already or only hidden, so either state is accepted.
        QVERIFY(failed.isNull() || !failed->isVisible());

        // Past the time a success notice stays, the failure is still there to be read.
        failed = SnackBar::error(screen, QStringLiteral("خطأ في الحفظ: أُغلق الاتصال"));
        // Waits 300 ms beyond the default duration, so a failure that wrongly used the default
        // timer would be gone by the check.
        QTest::qWait(SnackBar::defaultDurationMs + 300);
        QVERIFY(failed && failed->isVisible());
        QCOMPARE(SnackBar::current(screen), failed.data());
        // Its close button, where the user clicks it, takes it away.
        QVERIFY(failed->closeButton() && failed->closeButton()->isVisible());
        QCOMPARE(failed->closeButton()->accessibleName(), QStringLiteral("إغلاق"));
        QTest::mouseClick(failed->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(failed.isNull());
        QVERIFY(!SnackBar::current(screen));
    }

    void aNoticeGoesWithItsScreen_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("stays");
        QTest::newRow("replaced (side menu)") << "replace" << false;
        QTest::newRow("covered (opened on top)") << "push" << false;
        QTest::newRow("stack cleared (home)") << "clear" << false;
        QTest::newRow("taken off (back)") << "pop" << false;
        QTest::newRow("its screen stays shown") << "none" << true;
    }
    void aNoticeGoesWithItsScreen()
    {
        QFETCH(QString, how);
        QFETCH(bool, stays);
        Navigator *nav = app->navigator();
        QWidget *raiser = labelled(QStringLiteral("raiser"));
        nav->push(raiser);
        // A plain child of the screen, used to check that a notice finds the screen it belongs to
        // from a widget deeper inside. It is destroyed along with its parent.
        QWidget *inside = new QWidget(raiser);
        // Each kind: a file notice with its action, a failure, a success; raised from a
        // widget inside the screen, from the screen, and from the window it shows in.
        const QList<std::function<SnackBar *()>> raise{
            [&] {
                return SnackBar::fileSaved(inside, QStringLiteral("تم تصدير الملف بنجاح في: "),
                                           QStringLiteral("/tmp/a.xlsx"));
            },
            [&] { return SnackBar::error(raiser, QStringLiteral("خطأ في التصدير: x")); },
            [&] { return SnackBar::success(app->window(), QStringLiteral("تم الحفظ"), 60000); },
        };
        // The functions hold raiser and inside by reference, so each round uses the widgets
        // assigned at the end of the round before. The success notice is given 60 seconds, so its
        // own timer cannot be what takes it away.
        for (const auto &make : raise) {
            QPointer<SnackBar> bar = make();
            QVERIFY(bar && bar->isVisible());
            // Holds for the notice raised from the window as well: it is tied to the screen on top
            // at that moment.
            QCOMPARE(bar->screen(), raiser);
            if (how == "replace")
                nav->replace(labelled(QStringLiteral("next")));
            else if (how == "push")
                nav->push(labelled(QStringLiteral("over")));
            else if (how == "clear")
                nav->clearAndShow(labelled(QStringLiteral("home")));
            else if (how == "pop")
                QVERIFY(nav->pop());
            // Checked straight after the navigation without running the event loop, so the notice
            // has to go, or stay, within the navigator call itself.
            if (stays) {
                QVERIFY(bar && bar->isVisible());
                QCOMPARE(SnackBar::current(app->window()), bar.data());
            } else {
                QVERIFY(bar.isNull() || !bar->isVisible());
                QVERIFY(!SnackBar::current(app->window()));
            }
            // The next round starts from the raiser on top again.
            if (how == "push") QVERIFY(nav->pop());
            // In these three cases the old raiser has left the stack, so a new one is made. With
            // "replace" the stack goes from first, raiser to first, next and then to first, next,
            // raiser, one deeper each round. After "push", taking the cover off was enough.
            if (how == "replace" || how == "clear" || how == "pop") {
                raiser = labelled(QStringLiteral("raiser"));
                inside = new QWidget(raiser);
                nav->push(raiser);
            }
        }
        // A notice raised for a screen that is covered already is not shown over another.
        nav->push(labelled(QStringLiteral("over")));
        // Every case leaves the loop with the raiser on top, so the push just before is what
        // covers it. The call may give back no notice at all or a hidden one.
        QPointer<SnackBar> late = SnackBar::error(raiser, QStringLiteral("خطأ في الحفظ: x"));
        QVERIFY(late.isNull() || !late->isVisible());
        QVERIFY(!SnackBar::current(app->window()));
    }

    void confirmDialogAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("expected");
        QTest::newRow("confirm") << "confirm" << true;
        QTest::newRow("cancel") << "cancel" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void confirmDialogAnswers()
    {
        QFETCH(QString, how);
        QFETCH(bool, expected);
        QWidget *screen = app->navigator()->current();
        // The dialog opens without the task being awaited. The test keeps the task, answers the
        // dialog by hand and only then collects the result.
        auto task = ConfirmDialog::ask(screen, QStringLiteral("تأكيد الحذف"), QStringLiteral("هل أنت متأكد؟"),
                                       QStringLiteral("حذف"));
        auto *dialog = waitForDialog<ConfirmDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("تأكيد الحذف"));
        QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("إلغاء"));
        if (how == "confirm")
            dialog->confirmButton()->click();
        else if (how == "cancel")
            dialog->cancelButton()->click();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // The time limit turns a dialog that never answers into an AwaitTimeout after 2 seconds
        // instead of a test that hangs. Escape must count as a refusal, just like the cancel
        // button.
        QCOMPARE(TestSupport::await(std::move(task), 2000), expected);
    }

    void alertClosesOnItsButton()
    {
        QWidget *screen = app->navigator()->current();
        auto task = AlertDialog::show(screen, QStringLiteral("تنبيه"), QStringLiteral("الكمية غير صحيحة"),
                                      QStringLiteral("حسنا"), QStringLiteral("triangle-alert"), Theme::brandOrange);
        auto *dialog = waitForDialog<AlertDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->messageLabel()->text(), QStringLiteral("الكمية غير صحيحة"));
        QCOMPARE(dialog->button()->text(), QStringLiteral("حسنا"));
        dialog->button()->click();
        // The task has no value to compare; that it finishes within the limit is the check.
        TestSupport::await(std::move(task), 2000);
    }

    // Wherever a line of a dialog's text happens to break, no letter of it may stand on the
    // label's edge: one that does is cut by the label and reads as a word missing its last letter.
    void wrappedDialogTextsKeepEveryLetterInside_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("text");
        QTest::newRow("return alert")
            << "alert"
            << QStringLiteral("الكتاب \"أصول النشر\" كميته المرتجعة المستهدفة (5) تتجاوز الحد المتبقي القابل "
                              "للارتجاع وهو (2).\nيرجى تعديل العدد للمتابعة.");
        QTest::newRow("missing books")
            << "names"
            << QStringLiteral("الكتب التالية الموجودة في ملف الإكسيل غير مسجلة في المخزن، لن يتم إضافة الملف إلا "
                              "بعد تسجيلها أو تعديل الملف:");
    }
    void wrappedDialogTextsKeepEveryLetterInside()
    {
        // Here "dialog" is a word from the data row that picks which dialog to build, not a
        // widget.
        QFETCH(QString, dialog);
        QFETCH(QString, text);
        QWidget *screen = app->navigator()->current();
        QLabel *label = nullptr;
        if (dialog == "alert") {
            auto *alert = AlertDialog::open(screen, QStringLiteral("تنبيه"), text, QStringLiteral("حسنا"));
            QVERIFY(QTest::qWaitForWindowExposed(alert));
            label = alert->messageLabel();
        } else {
            NamesDialog::show(screen, {.objectName = QStringLiteral("MissingBooksDialog"), .intro = text},
                              {QStringLiteral("كتاب")});
            auto *names = waitForDialog<QDialog>();
            QVERIFY(names);
            QVERIFY(QTest::qWaitForWindowExposed(names));
            // The label is picked by its exact text because the dialog may hold others. If none
            // matches, the pointer stays null and the check after the branches stops the test.
            for (QLabel *l : names->findChildren<QLabel *>())
                if (l->text() == text) label = l;
        }
        QVERIFY(label);
        QStringList cut;
        // Tries all 401 widths from 240 to 640, since a single pixel more or less can move a line
        // break and put a different letter at the edge.
        for (int width = 240; width <= 640; ++width) {
            // The height follows the width so that every wrapped line is drawn. With a fixed
            // height, narrow widths would lose their last lines and the letters in them would go
            // unchecked.
            label->resize(width, label->heightForWidth(width));
            const QImage shown = label->grab().toImage();
            for (int y = 0; y < shown.height(); ++y) {
                // Looks at the outermost column on each side. On the scale from 0 to 255 a value
                // below 160 counts as ink: a stroke at 60 is caught, while a faint antialiased
                // pixel at 200 passes.
                if (qGray(shown.pixel(0, y)) < 160 || qGray(shown.pixel(shown.width() - 1, y)) < 160) {
                    // Each width is noted once, however many rows touch the edge, and the loop
                    // goes on so that the failure message lists all the widths concerned.
                    cut << QString::number(width);
                    break;
                }
            }
        }
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("letters on the edge at widths ") + cut.join(u' ')));
    }

    void awaitedDialogDestroyedFirstCompletes()
    {
        QWidget *screen = app->navigator()->current();
        auto task = ConfirmDialog::ask(screen, QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("ok"));
        auto *dialog = waitForDialog<ConfirmDialog>();
        QVERIFY(dialog);
        // Deleted outright, with neither accept nor reject. The waiting task must still end, and
        // with the answer that does not confirm.
        delete dialog;
        QCOMPARE(TestSupport::await(std::move(task), 2000), false);
    }

    void undismissableDialogIgnoresEscapeAndClose()
    {
        // The second argument makes the dialog one the user cannot dismiss. Escape and close()
        // then leave it open, and only accept() from the code ends it.
        auto *dialog = new AppDialog(app->navigator()->current(), false);
        dialog->setHeading(QStringLiteral("x"));
        dialog->open();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        dialog->close();
        QVERIFY(dialog->isVisible());
        QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
        dialog->accept();
        QVERIFY(!dialog->isVisible());
    }

    // The editors' foot: Ctrl+S saves as the button does, but never while it is disabled
    // (a save under way, or nothing to save).
    void editorFootSavesByKeyOnlyWhileEnabled()
    {
        // One counter serves both ways of saving, so a key press that saved twice or was let
        // through while disabled would show in the totals.
        auto *dialog = new AppDialog(app->navigator()->current());
        int saves = 0;
        const EditorControls::FootButtons foot =
            EditorControls::footButtons(dialog, QStringLiteral("إلغاء"), QStringLiteral("حفظ الفاتورة"),
                                        [&] { ++saves; });
        QCOMPARE(foot.save->objectName(), QStringLiteral("SaveButton"));
        QCOMPARE(foot.cancel->objectName(), QStringLiteral("CancelButton"));
        dialog->open();
        // Qt delivers shortcuts only in the active window, so without this step Ctrl+S could go
        // unheard for reasons unrelated to the foot.
        QVERIFY(activate(dialog));
        QTest::keyClick(dialog, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
        foot.save->setEnabled(false);
        QTest::keyClick(dialog, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves, 1);
        foot.save->setEnabled(true);
        foot.save->click();
        QCOMPARE(saves, 2);
        foot.cancel->click();
        QVERIFY(!dialog->isVisible());
        // Cancelling hides the dialog but leaves the object alive, as the check just before relies
        // on, so the test arranges its deletion itself.
        dialog->deleteLater();
    }

    // A spreadsheet read behind the progress card runs off the interface thread: while it lasts
    // the card is up and the window goes on (a timer fires, the card is painted); the card
    // closes either way, and a failure is the editor's notice after its prefix.
    void readBehindProgressRunsOffTheInterfaceThread_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("read") << false;
        QTest::newRow("failed") << true;
    }
    void readBehindProgressRunsOffTheInterfaceThread()
    {
        QFETCH(bool, fails);
        QWidget *screen = app->navigator()->current();
        // Two semaphores hold the read in a known state: "started" tells that the worker has
        // entered it, and "finish" keeps it there until the test has looked at the card.
        QSemaphore started;
        QSemaphore finish;
        // Atomic because the worker thread writes it and the test thread reads it.
        std::atomic<QThread *> readOn{nullptr};
        std::function<void()> read = [&] {
            // Stored before "started" is released, so once the test sees that signal the thread is
            // known.
            readOn = QThread::currentThread();
            started.release();
            // The read lasts until the test lets it end (a file that takes long to read).
            if (!finish.tryAcquire(1, 20000)) return;
            // Thrown on the worker's side; its message has to reach the interface thread and end
            // up in the notice, behind the prefix.
            if (fails) throw AppException(QStringLiteral("الملف تالف"));
        };
        auto reading = DocumentEditor::readBehindProgress(screen, read, QStringLiteral("خطأ: "));
        // Polls the count without acquiring it, which keeps the event loop running. Blocking on
        // the semaphore here would stop the very thread whose freedom is being tested.
        QTRY_VERIFY(started.available() == 1);
        QVERIFY(readOn.load() != nullptr);
        QVERIFY(readOn.load() != QThread::currentThread());
        // The interface thread is free: the card shows and a timer fires while the read runs.
        auto *card = openDialog<AppDialog>();
        QVERIFY(card);
        QCOMPARE(card->objectName(), QStringLiteral("ImportProgress"));
        QVERIFY(card->isVisible());
        bool fired = false;
        // A zero timer fires only when the event loop turns. As "finish" has not been released
        // yet, its firing shows that the loop runs while the read is still held.
        QTimer::singleShot(0, this, [&fired] { fired = true; });
        QTRY_VERIFY(fired);
        QVERIFY(card->isVisible());
        finish.release();
        // The outcome comes back as a bool. A failed read gives false and is not rethrown here, so
        // the notice is the only place its message is looked for.
        const bool fine = TestSupport::await(std::move(reading), 5000);
        QCOMPARE(fine, !fails);
        QTRY_VERIFY(!openDialog<AppDialog>());
        SnackBar *notice = SnackBar::current(screen);
        // A read that went well leaves no notice behind, so the text is compared only in the
        // failing case.
        QCOMPARE(notice != nullptr, fails);
        if (fails) QCOMPARE(notice->text(), QStringLiteral("خطأ: الملف تالف"));
    }

    void permissionDeniedDialogText()
    {
        // The name of the refused action is passed in and must appear inside the fixed sentence:
        // "حذف الفواتير" follows "ليس لديك صلاحية".
        UserProvider::showPermissionDeniedDialog(app->navigator()->current(), QStringLiteral("حذف الفواتير"));
        auto *dialog = waitForDialog<AppDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("صلاحية محدودة"));
        const auto labels = dialog->findChildren<QLabel *>(QStringLiteral("DialogText"));
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), QStringLiteral("ليس لديك صلاحية حذف الفواتير.\nيرجى التواصل مع مدير النظام."));
        auto *ok = dialog->findChild<QPushButton *>();
        QCOMPARE(ok->text(), QStringLiteral("فهمت"));
        ok->click();
        QTRY_VERIFY(!openDialog<AppDialog>());
    }

    void frameShowsSpinnerAndFailureNoticeOfItsStore()
    {
        auto *frame = TestSupport::newScreen<SalesInvoicePage>(*app);
        app->navigator()->replace(frame);
        QCOMPARE(frame->title(), QStringLiteral("فاتورة مبيعات"));
        QCOMPARE(frame->property("variant").toString(), QStringLiteral("standard"));
        QCOMPARE(frame->homeButton()->toolTip(), QStringLiteral("الشاشة الرئيسية"));
        auto *refresh = frame->addRefreshButton();
        QCOMPARE(refresh->toolTip(), QStringLiteral("تحديث"));
        // The spy has to be in place before the click, as it records only signals sent after it
        // was made.
        QSignalSpy refreshed(frame, &ScreenFrame::refreshRequested);
        refresh->click();
        QCOMPARE(refreshed.size(), 1);

        FakeStore store;
        // The frame gets no values, only functions: one telling whether the store loads, one
        // giving its failure, and one to call for a retry. After binding it is the store's
        // changed() that makes it look again.
        frame->bindStore(
            &store, [&] { return store.loading; }, [&] { return store.failure; }, [&] { ++store.retries; });
        QVERIFY(!frame->isLoading());
        store.set(true, {});
        // No event loop runs between the change and the check, so the frame must follow changed()
        // directly.
        QVERIFY(frame->isLoading());
        store.set(false, QStringLiteral("تعذر تحميل الكتب"));
        QVERIFY(!frame->isLoading());
        QCOMPARE(frame->loadFailure(), QStringLiteral("تعذر تحميل الكتب"));
        QCOMPARE(frame->retryButton()->text(), QStringLiteral("إعادة المحاولة"));
        QVERIFY(frame->retryButton()->isVisible());
        // This retry only counts and leaves the store's state alone, so it is the next change,
        // with an empty failure, that clears the notice.
        frame->retryButton()->click();
        QCOMPARE(store.retries, 1);
        store.set(false, {});
        QVERIFY(frame->loadFailure().isEmpty());
    }

    // The body starts right under the bar; only a shown failure notice stands between them.
    void bodyStartsUnderTheBarUnlessANoticeShows()
    {
        ScreenFrame frame(QStringLiteral("إطار"));
        auto *body = new QWidget;
        frame.setBody(body);
        frame.resize(800, 600);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        auto *bar = frame.findChild<QWidget *>(QStringLiteral("AppBar"));
        QVERIFY(bar);
        // Lets pending layout work run before measuring, then gives the body's top edge in the
        // frame's own coordinates.
        const auto bodyTop = [&] {
            QCoreApplication::processEvents();
            return body->mapTo(&frame, QPoint(0, 0)).y();
        };
        // QRect::bottom() is the last row inside the rectangle, hence the 1: a bar 56 pixels high
        // at the top ends at row 55 and the body starts at row 56.
        QCOMPARE(bodyTop(), bar->geometry().bottom() + 1);
        frame.setLoadFailure(QStringLiteral("تعذر التحميل"));
        // Asks for more than 12 extra pixels, so that a small gap is not taken for a notice.
        QTRY_VERIFY(bodyTop() > bar->geometry().bottom() + 12);
        // An empty text means no failure, and the space must then close up completely.
        frame.setLoadFailure({});
        QTRY_COMPARE(bodyTop(), bar->geometry().bottom() + 1);
    }

    void homeButtonClearsTheStackAndShowsDashboard()
    {
        app->navigator()->push(TestSupport::newScreen<HouseTreasuryPage>(*app));
        auto *treasury = currentScreen<HouseTreasuryPage>(*app);
        QVERIFY(treasury);
        QCOMPARE(treasury->property("variant").toString(), QStringLiteral("dark"));
        QCOMPARE(app->navigator()->depth(), 2);
        // The click takes this screen off the stack, so the checks after it go through the
        // application and no longer touch the pointer.
        treasury->homeButton()->click();
        QCOMPARE(app->navigator()->depth(), 1);
        QVERIFY(currentScreen<PublishingDashboardPage>(*app));
    }

    void drawerOpensFromTheStartSide()
    {
        auto *frame = TestSupport::newScreen<SalesInvoicePage>(*app);
        app->navigator()->replace(frame);
        // The frame has no drawer until the menu button is first used.
        QVERIFY(!frame->drawer());
        frame->menuButton()->click();
        QVERIFY(frame->isDrawerOpen());
        // Under right to left the menu sits at the right edge.
        QCOMPARE(frame->drawer()->geometry().right(), frame->width() - 1);
        QCOMPARE(frame->drawer()->item(QStringLiteral("الرئيسية"))->title(), QStringLiteral("الرئيسية"));
        // A click on the dimmed page closes it.
        auto *scrim = frame->findChild<QWidget *>(QStringLiteral("Scrim"));
        QVERIFY(scrim && scrim->isVisible());
        // Clicks 10 pixels from the left edge, the side away from the drawer.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, frame->height() / 2));
        QVERIFY(!frame->isDrawerOpen());
    }
};

// Both classes with Q_OBJECT are defined in a .cpp file, so their moc output has to be included
// here, after the definitions.
PUBLISHING_TEST(WidgetKitTest)
#include "widget_kit_test.moc"
