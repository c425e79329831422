#pragma once
// What the screen tests share: the in-process server with the administrator logged in on a
// root view, and readers of what a screen shows (the snack bar, table rows, dialogs).
#include "shell/shell_fixture.h"

#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "services/api_service.h"
#include "support/await.h"
#include "support/local_server.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QTest>

namespace ScreenTest {

// The notice on the window of `context` now ("" when none).
inline QString snackText(QWidget *context)
{
    SnackBar *bar = SnackBar::current(context);
    return bar ? bar->text() : QString();
}

inline bool waitForSnack(QWidget *context, const QString &text, int timeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return snackText(context) == text; }, timeoutMs);
}

// Clicks a widget where the user would: the widget found at that point of its window.
inline void clickThroughWindow(QWidget *target)
{
    QWidget *window = target->window();
    const QPoint pos = target->mapTo(window, target->rect().center());
    QWidget *hit = window->childAt(pos);
    QVERIFY2(hit, "nothing under the widget");
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(window, pos));
}

// The display texts of the first `columns` cells of a row.
inline QStringList rowTexts(const QAbstractItemModel *model, int row, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c) cells << model->index(row, c).data().toString();
    return cells;
}

// The visible dialog with this object name, or null.
inline QDialog *dialogNamed(const QString &name)
{
    QDialog *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->objectName() == name) found = d;
    return found;
}

inline QDialog *waitForDialogNamed(const QString &name, int timeoutMs = 10000)
{
    QDialog *d = nullptr;
    (void)QTest::qWaitFor([&] { return (d = dialogNamed(name)) != nullptr; }, timeoutMs);
    return d;
}

// The in-process server, a root view, and the administrator logged in through the login
// store. Tests that need more (seeded records, a recording printer) derive from it.
struct AdminSession
{
    TestSupport::LocalServer server; // outlives the client's connections
    ShellTest::Environment env;
    MyApp *app = nullptr;

    AdminSession()
    {
        env.saveServer(server.apiBase());
        app = &env.startWith([] { return new QWidget; });
        TestSupport::await(app->userProvider()->login(TestSupport::LocalServer::adminUsername(),
                                                      TestSupport::LocalServer::adminPassword()));
    }
    AdminSession(const AdminSession &) = delete;
    AdminSession &operator=(const AdminSession &) = delete;

    // Creates an editor holding `keys` and logs in as that editor.
    void becomeEditor(const QStringList &keys)
    {
        TestSupport::await(ApiService::addUser(AppUser(QStringLiteral("u-editor"), QStringLiteral("editor"),
                                                       QStringLiteral("editor-password-1"), QStringLiteral("محرر"),
                                                       QStringLiteral("editor"), true, keys)));
        app->userProvider()->logout();
        TestSupport::await(app->userProvider()->login(QStringLiteral("editor"), QStringLiteral("editor-password-1")));
    }

    PublishingProvider *publishing() { return app->publishingProvider(); }

    // A new page of that type on the root view, once the business store has loaded.
    template <typename Page>
    Page *open()
    {
        auto *page = TestSupport::newScreen<Page>(*app);
        app->navigator()->replace(page);
        PublishingProvider *store = publishing();
        if (!QTest::qWaitFor([&] { return !store->isLoading(); }, 10000)) return nullptr;
        app->window()->activateWindow();
        return page;
    }
};

} // namespace ScreenTest
