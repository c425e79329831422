// The screen sweep: logs in against the stand-in server seeded with a small business, opens
// every entry of the side menu at 1366x768, presses every button and row action each screen
// offers, and looks at every screen and dialog this reaches with the generic checks of
// sweep_checks.h. A new screen is swept as soon as the menu (or a screen) leads to it.
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"
#include "sweep/sweep_checks.h"
#include "sweep/sweep_seed.h"

#include "app/app_screens.h"
#include "domain/clock.h"
#include "platform/print/print_service.h"
#include "screens/catalogue/catalogue_files.h"
#include "screens/documents/document_list_page.h"
#include "support/requests_under_way.h"
#include "support/test_registry.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/list_screen.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/publishing_drawer.h"
#include "widgets/screen_frame.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace ShellTest;
using TestSupport::await;

namespace {

// A finding the sweep expects: `check` on a screen whose path holds `screen`, with a detail
// that `detail` (a regular expression) finds.
struct Known
{
    QString check;
    QString screen;
    QString detail;
    QString why;
    bool matches(const Sweep::Finding &f) const
    {
        return f.check == check && f.screen.contains(screen) && QRegularExpression(detail).match(f.detail).hasMatch();
    }
};

using namespace Sweep::Check;

// What the program must show although a check fires on it; each with its reason.
const QList<Known> &exceptions()
{
    static const QList<Known> list{
        // An active user carries no status tag; only an inactive one is marked "غير نشط".
        {blankCell, u"إدارة المستخدمين"_qs, u"UserTable column \"الحالة\""_qs, u"active users have no tag"_qs},
        // A journal line shows only the side it stands on: a zero debit or credit is left empty.
        {blankCell, u"دفتر اليومية"_qs, u"column \"(مدين|دائن)\""_qs, u"zero side of a journal line"_qs},
        // The totals row at the foot of the trial balance has no account code.
        {blankCell, u"ميزان المراجعة"_qs, u"column \"كود\" shows nothing \\(rows (\\d+) of \\1\\)"_qs,
         u"trial balance totals row"_qs},
        // An entry names the document it came from by that document's record id.
        {english, u"دفتر اليومية"_qs, u"column \"المرجع\": \"المرجع: "_qs, u"journal reference ids"_qs},
        // The final reports and period closing carry their accounting names in English beside the Arabic.
        {english, u"التقارير الختامية"_qs,
         u"\\((Trading Account|Gross Profit|Income Statement|Balance Sheet|Assets|Liabilities & Equity)\\)"_qs,
         u"final reports' English names"_qs},
        {english, u"دليل الحسابات"_qs, u"\\(Finalize Period\\)"_qs, u"period closing's English name"_qs},
        // The server address is typed with its "/api" path explained; a full backup lists the
        // server's ".env" file by its name.
        {english, u"إعداد السيرفر"_qs, u"/api"_qs, u"the server path"_qs},
        {english, u"نسخة كاملة"_qs, u"ملف \u200E?\\.env"_qs, u"the .env file's name"_qs},
        // The product's name on the home screen is written in Latin letters.
        {english, u"الرئيسية"_qs, u"\"rivozarade\"$"_qs, u"product name"_qs},
    };
    return list;
}

// Faults the sweep found that are being mended on other branches. TEMPORARY: each line goes
// when its mend is merged (the sweep then fails on the line, to say it is no longer needed).
const QList<Known> &knownFaults()
{
    static const QList<Known> list; // none at present
    return list;
}

// Opens desktop files and web addresses in the sweep's place.
class DesktopRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

QString label(const QAbstractButton *b)
{
    QString text = b->text().simplified();
    if (text.isEmpty()) text = b->toolTip().simplified();
    if (text.isEmpty()) { // a card: the texts it holds
        QStringList parts;
        for (const QLabel *l : b->findChildren<QLabel *>())
            if (!l->text().isEmpty() && !Qt::mightBeRichText(l->text())) parts << l->text().simplified();
        text = parts.value(0);
    }
    if (text.isEmpty()) text = b->objectName();
    if (text.isEmpty()) text = QString::fromLatin1(b->metaObject()->className());
    return text;
}

bool insideOf(const QWidget *w, const char *className)
{
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (p->inherits(className)) return true;
    return false;
}

} // namespace

class ScreenSweepTest : public QObject
{
    Q_OBJECT

    MyApp *app = nullptr;
    Sweep::Checks checks;
    RecordingPrintService printer;
    DesktopRecorder desktop;
    QStringList fileOpens;
    int triggers = 0;

    Navigator *nav() const { return app->navigator(); }

    // Lets loads end and the screen stop its spinner.
    void settle()
    {
        TestSupport::letRequestsFinish(3000);
        (void)QTest::qWaitFor(
            [&] {
                auto *frame = qobject_cast<ScreenFrame *>(nav()->current());
                return !frame || !frame->isLoading();
            },
            3000);
        QCoreApplication::processEvents();
    }

    QList<QDialog *> openDialogs() const
    {
        QList<QDialog *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) out << d;
        return out;
    }

    // The buttons a user can press on the current screen, in a stable order.
    QList<QAbstractButton *> buttonsOf(QWidget *screen) const
    {
        QList<QAbstractButton *> out;
        auto *frame = qobject_cast<ScreenFrame *>(screen);
        for (QAbstractButton *b : screen->findChildren<QAbstractButton *>()) {
            if (!b->isVisible() || !b->isEnabled() || b->window() != app->window()) continue;
            if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) continue;
            if (frame && (b == frame->homeButton() || b == frame->menuButton())) continue;
            if (insideOf(b, "PublishingDrawer") || insideOf(b, "SnackBar")) continue;
            // Logging out ends the sweep's session; the drawer's logout is swept as a menu.
            if (b->objectName().contains(QStringLiteral("Logout")) || label(b).contains(QStringLiteral("خروج")))
                continue;
            out << b;
        }
        return out;
    }

    // Row actions drawn in tables: (view, action) of the first row.
    struct RowAction
    {
        QPointer<QAbstractItemView> view;
        int column;
        int action;
    };
    QList<RowAction> rowActionsOf(QWidget *screen) const
    {
        QList<RowAction> out;
        for (QAbstractItemView *view : screen->findChildren<QAbstractItemView *>()) {
            if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0) continue;
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                auto *d = qobject_cast<RowActionsDelegate *>(view->itemDelegateForColumn(c));
                if (!d) continue;
                const QModelIndex index = view->model()->index(0, c);
                view->scrollTo(index);
                const QRect cell = view->visualRect(index);
                for (int a = 0; a < 8; ++a) {
                    const QRect at = d->buttonRect(cell, a, view->layoutDirection());
                    if (d->actionAt(cell, at.center(), view->layoutDirection()) != a) break; // past the last
                    if (d->isShown(index, a)) out << RowAction{view, c, a};
                }
            }
        }
        return out;
    }

    // What a window shows once its choices are made: the last of each choice box (a source
    // document, a kind, a client), as a user picks them. False when there was nothing to pick.
    bool chooseAll(QWidget *window)
    {
        bool chose = false;
        for (int i = 0; i < 8; ++i) {
            const QList<QComboBox *> boxes = window->findChildren<QComboBox *>();
            if (i >= boxes.size()) break;
            QComboBox *box = boxes.at(i);
            if (!box->isVisible() || !box->isEnabled() || box->count() < 2 || box->currentIndex() == box->count() - 1)
                continue;
            box->setCurrentIndex(box->count() - 1);
            emit box->activated(box->count() - 1);
            settle();
            chose = true;
        }
        return chose;
    }

    // The buttons of an open dialog that open more (a chooser, a sub-form): every one but
    // those that confirm, cancel or close it.
    void pressInside(QDialog *opened, const QString &where)
    {
        QPointer<QDialog> dialog(opened); // a button may close it for good
        static const QStringList ends{QStringLiteral("حفظ"),   QStringLiteral("تأكيد"), QStringLiteral("موافق"),
                                      QStringLiteral("نعم"),   QStringLiteral("حذف"),   QStringLiteral("مسح"),
                                      QStringLiteral("إلغاء"), QStringLiteral("إغلاق"), QStringLiteral("اختيار"),
                                      QStringLiteral("تحويل"), QStringLiteral("إنشاء"), QStringLiteral("استعادة"),
                                      QStringLiteral("إضافة"), QStringLiteral("تحديث")};
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
            if (!b->isVisible() || !b->isEnabled() || b->window() != dialog || insideOf(b, "SnackBar")) continue;
            if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) continue;
            const QString text = label(b);
            bool ending = false;
            for (const QString &e : ends)
                ending = ending || text.startsWith(e);
            if (!ending) buttons << b;
        }
        for (const QPointer<QAbstractButton> &b : std::as_const(buttons)) {
            if (!b || !dialog || !dialog->isVisible()) return;
            const QList<QDialog *> before = openDialogs();
            const QString step = where + QStringLiteral(" > ") + label(b);
            ++triggers;
            pressing = true;
            pressTime.start();
            b->click();
            pressing = false;
            (void)QTest::qWaitFor([&] { return openDialogs().size() > before.size(); }, 250);
            settle();
            for (int guard = 0; guard < 3; ++guard) {
                QDialog *top = nullptr;
                for (QDialog *d : openDialogs())
                    if (!before.contains(d)) top = d;
                if (!top) break;
                const QString inner = step + QStringLiteral(" [") + QString::fromLatin1(top->metaObject()->className())
                                      + QStringLiteral("]");
                checks.window(top, inner);
                checks.dialog(top, dialog ? dialog.data() : nullptr, inner);
                top->done(QDialog::Rejected);
                top->hide();
                settle();
            }
        }
    }

    // Runs `press` and looks at whatever it opened: the dialogs (then closes them) and a
    // screen pushed on top (explored, then left). False when the screen was replaced.
    bool follow(const QString &path, QWidget *screen, int depth, const std::function<void()> &press)
    {
        ++triggers;
        const QList<QDialog *> before = openDialogs();
        const int stack = nav()->depth();
        const qsizetype printed = printer.printed.size() + printer.shared.size();
        pressing = true;
        pressTime.start();
        press();
        pressing = false;
        (void)QTest::qWaitFor(
            [&] {
                return openDialogs().size() > before.size() || nav()->current() != screen
                       || printer.printed.size() + printer.shared.size() != printed;
            },
            250);
        settle();
        for (int guard = 0; guard < 5; ++guard) {
            QDialog *top = nullptr;
            for (QDialog *d : openDialogs())
                if (!before.contains(d)) top = d;
            if (!top) break;
            const QString where =
                path + QStringLiteral(" [") + QString::fromLatin1(top->metaObject()->className()) + QStringLiteral("]");
            checks.window(top, where);
            for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
                for (int i = 1; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    QCoreApplication::processEvents();
                    checks.window(top, where + QStringLiteral(" > ") + tabs->tabText(i));
                }
            }
            checks.dialog(top, nav()->current(), where);
            if (chooseAll(top)) checks.window(top, where + QStringLiteral(" (choices made)"));
            QPointer<QDialog> still(top);
            if (depth == 0) pressInside(top, where);
            if (!still || !still->isVisible()) continue;
            top->done(QDialog::Rejected);
            top->hide();
            settle();
        }
        if (nav()->current() == screen) return true;
        if (nav()->depth() > stack && nav()->screens().contains(screen)) {
            explore(path, depth + 1);
            while (nav()->depth() > stack && nav()->current() != screen)
                nav()->pop();
            flushDeletes();
            settle();
            return nav()->current() == screen;
        }
        checks.window(app->window(), path);
        return false;
    }

    // Every tab, button and row action of the current screen.
    void explore(const QString &path, int depth, const std::function<QWidget *()> &reopen = {})
    {
        QWidget *screen = nav()->current();
        checks.window(app->window(), path);
        if (depth > 1) return;
        QList<QTabWidget *> tabWidgets = screen->findChildren<QTabWidget *>();
        QTabWidget *tabs = tabWidgets.isEmpty() ? nullptr : tabWidgets.first();
        const int pages = tabs ? tabs->count() : 1;
        for (int page = 0; page < pages; ++page) {
            QString where = path;
            if (tabs) {
                tabs->setCurrentIndex(page);
                settle();
                where += QStringLiteral(" > ") + tabs->tabText(page);
                if (page > 0) checks.window(app->window(), where);
            }
            const int count = int(buttonsOf(screen).size());
            for (int i = 0; i < count; ++i) {
                const QList<QAbstractButton *> buttons = buttonsOf(screen);
                if (i >= buttons.size()) break;
                QPointer<QAbstractButton> button = buttons.at(i);
                const QString step = where + QStringLiteral(" > ") + label(button);
                if (!follow(step, screen, depth, [button] {
                        if (button) button->click();
                    })) {
                    if (!reopen) return;
                    screen = reopen();
                    if (tabs) {
                        tabWidgets = screen->findChildren<QTabWidget *>();
                        tabs = tabWidgets.isEmpty() ? nullptr : tabWidgets.first();
                        if (!tabs) return;
                        tabs->setCurrentIndex(page);
                        settle();
                    }
                }
            }
            // Enter on the first row of each table (a row that opens its details).
            const QList<QAbstractItemView *> views = screen->findChildren<QAbstractItemView *>();
            for (int v = 0; v < views.size(); ++v) {
                const QList<QAbstractItemView *> now = screen->findChildren<QAbstractItemView *>();
                if (v >= now.size()) break;
                QPointer<QAbstractItemView> view = now.at(v);
                if (!view->isVisible() || !view->model() || view->model()->rowCount() == 0
                    || qobject_cast<QHeaderView *>(view.data()))
                    continue;
                // A list's Enter runs its main row action, pressed below.
                if (auto *list = qobject_cast<ListScreen *>(screen); list && list->table() == view) continue;
                if (!follow(where + QStringLiteral(" > Enter on a row"), screen, depth, [view] {
                        if (!view) return;
                        view->setFocus();
                        view->setCurrentIndex(view->model()->index(0, 0));
                        QTest::keyClick(view, Qt::Key_Return);
                    })) {
                    if (!reopen) return;
                    screen = reopen();
                }
            }
            const QList<RowAction> actions = rowActionsOf(screen);
            for (const RowAction &a : actions) {
                if (!a.view) continue;
                QAbstractItemView *view = a.view;
                const QString step = where + QStringLiteral(" > row action %1").arg(a.action + 1);
                const bool stayed = follow(step, screen, depth, [view, a] {
                    auto *d = qobject_cast<RowActionsDelegate *>(view->itemDelegateForColumn(a.column));
                    const QModelIndex index = view->model()->index(0, a.column);
                    view->scrollTo(index);
                    const QRect at = d->buttonRect(view->visualRect(index), a.action, view->layoutDirection());
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at.center());
                });
                if (!stayed) {
                    if (!reopen) return;
                    screen = reopen();
                }
            }
            // The screen once its choice boxes are set (a statement after its client is chosen).
            if (chooseAll(screen)) checks.window(app->window(), where + QStringLiteral(" (choices made)"));
        }
    }

    // The system's own dialogs and pop-up menus run an event loop of their own: they are
    // answered "cancel" as soon as they show. A press that still has not returned after a
    // few seconds (some other nested loop) has its modal window or pop-up closed.
    bool pressing = false;
    QElapsedTimer pressTime;
    void closeSystemDialogs()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (qobject_cast<QFileDialog *>(w) || qobject_cast<QMessageBox *>(w) || qobject_cast<QPrintDialog *>(w))
                static_cast<QDialog *>(w)->reject();
            else if (qobject_cast<QMenu *>(w))
                w->close();
        }
        if (pressing && pressTime.elapsed() > 4000) {
            qWarning("a press did not return: closing %s",
                     QApplication::activeModalWidget() ? QApplication::activeModalWidget()->metaObject()->className()
                                                       : "nothing");
            if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
            if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget())) modal->reject();
            pressTime.restart();
        }
    }

private slots:
    void sweepEveryScreen()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY2(screen && screen->geometry().size() == QSize(1366, 768),
                 "the sweep needs the 1366x768 screen of tests/sweep/screen-1366x768.json: run it through ctest");
        QElapsedTimer clock;
        clock.start();
        Clock::setFixed(QDateTime(QDate(2025, 3, 15), QTime(10, 0)));
        {
            ScreenTest::Session session;
            app = session.app;
            app->window()->resize(1366, 768);
            QVERIFY(QTest::qWaitForWindowExposed(app->window()));
            Sweep::seedBusiness(session.publishing());
            checks.allowData(Sweep::seededLatinWords());
            await(session.publishing()->init());

            PrintService::setInstance(&printer);
            QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
            QDesktopServices::setUrlHandler(QStringLiteral("https"), &desktop, "open");
            DocumentListPage::setFileOpener([this](const QString &path) { fileOpens << path; });
            FilePickers::setOverride({.openFile = [](const QString &, const QString &) { return QString(); },
                                      .folder = [](const QString &) { return QString(); }});
            QTimer systemDialogs;
            connect(&systemDialogs, &QTimer::timeout, this, [this] { closeSystemDialogs(); });
            systemDialogs.start(50);

            for (const AppScreens::MenuSection &section : AppScreens::menu()) {
                for (const AppScreens::MenuGroup &group : section) {
                    if (!group.shown(*app->userProvider())) continue;
                    for (const AppScreens::MenuEntry &entry : group.entries) {
                        const auto open = [&] {
                            nav()->clearAndShow(entry.open());
                            flushDeletes();
                            app->window()->activateWindow();
                            settle();
                            return nav()->current();
                        };
                        open();
                        explore(entry.title, 0, open);
                    }
                }
            }
            // The side menu itself.
            auto *frame = qobject_cast<ScreenFrame *>(nav()->current());
            if (frame) {
                frame->openDrawer();
                settle();
                checks.window(app->window(), QStringLiteral("القائمة الجانبية"));
                frame->closeDrawer();
            }

            systemDialogs.stop();
            QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
            QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
            DocumentListPage::setFileOpener({});
            FilePickers::clearOverride();
            PrintService::setInstance(nullptr);
            closeAllDialogs();
            app = nullptr;
        }
        Clock::reset();

        // Findings: the exceptions pass, the known faults are expected, the rest fail.
        QStringList unexpected, expected;
        QSet<int> knownSeen;
        for (const Sweep::Finding &f : checks.findings()) {
            bool allowed = false;
            for (const Known &k : exceptions())
                allowed = allowed || k.matches(f);
            if (allowed) continue;
            bool known = false;
            for (int i = 0; i < knownFaults().size(); ++i) {
                if (knownFaults().at(i).matches(f)) {
                    known = true;
                    knownSeen.insert(i);
                }
            }
            (known ? expected : unexpected) << f.line();
        }
        QStringList mended;
        for (int i = 0; i < knownFaults().size(); ++i)
            if (!knownSeen.contains(i)) mended << knownFaults().at(i).why;
        qInfo("swept %d windows through %d presses in %lld ms; %lld findings known to be mended elsewhere",
              checks.windowsSeen(), triggers, static_cast<long long>(clock.elapsed()),
              static_cast<long long>(expected.size()));
        for (const QString &line : std::as_const(expected))
            qInfo("known: %s", qPrintable(line));
        for (const QString &line : std::as_const(unexpected))
            qWarning("FOUND: %s", qPrintable(line));
        QVERIFY2(checks.windowsSeen() > 40, "the sweep reached too few screens");
        QVERIFY2(unexpected.isEmpty(),
                 qPrintable(QStringLiteral("%1 findings:\n").arg(unexpected.size()) + unexpected.join('\n')));
        QVERIFY2(mended.isEmpty(),
                 qPrintable(QStringLiteral("no longer found, remove from knownFaults():\n") + mended.join('\n')));
    }
};

PUBLISHING_TEST(ScreenSweepTest)
#include "screen_sweep_test.moc"
