#pragma once
// The catalogue screens against the project's own server: a fresh server and root view per
// test, a logged-in user (the administrator or an editor with chosen keys), records seeded
// through the store, and helpers to find the dialogs and notices the screens open.
#include "app/my_app.h"
#include "app/navigator.h"
#include "models/app_user.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "services/api_service.h"
#include "screens/screen_session.h"
#include "shell/shell_fixture.h"
#include "support/await.h"
#include "support/local_server.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QUuid>

namespace CatalogueTest {

inline QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

class Fixture
{
public:
    Fixture()
    {
        env.saveServer(server.apiBase());
        TestSupport::await(ApiService::init());
        env.app = std::make_unique<MyApp>();
        TestSupport::await(env.app->userProvider()->login(TestSupport::LocalServer::adminUsername(),
                                                          TestSupport::LocalServer::adminPassword()));
        waitIdle();
    }

    PublishingProvider *store() { return env.app->publishingProvider(); }

    // Logs in again as an editor holding only `permissions`.
    void loginAs(const QStringList &permissions)
    {
        const AppUser editor(newId(), QStringLiteral("editor"), QStringLiteral("pw-editor-1"), QStringLiteral("محرر"),
                             QStringLiteral("editor"), true, permissions);
        TestSupport::await(ApiService::addUser(editor));
        TestSupport::await(env.app->userProvider()->login(QStringLiteral("editor"), QStringLiteral("pw-editor-1")));
    }

    // Waits until the store's full load has ended.
    void waitIdle()
    {
        PublishingProvider *s = store();
        QVERIFY(QTest::qWaitFor([s] { return !s->isLoading(); }, 15000));
    }

    template <typename Screen>
    Screen *open()
    {
        waitIdle();
        env.app->openWindow(TestSupport::newScreen<Screen>(*env.app));
        auto *screen = ShellTest::currentScreen<Screen>(*env.app);
        if (screen) (void)QTest::qWaitForWindowExposed(screen->window());
        return screen;
    }

    QString categoryId(const QString &name)
    {
        TestSupport::await(store()->addCategory(name));
        for (const BookCategory &c : store()->categories())
            if (c.name == name) return c.id;
        return {};
    }

    PublishingBook addBook(const QString &name, const std::optional<QString> &categoryId, double price, int quantity,
                           const QString &author = QStringLiteral("نجيب محفوظ"), const QString &isbn = QString())
    {
        PublishingBook b;
        b.id = newId();
        b.categoryId = categoryId;
        for (const BookCategory &c : store()->categories())
            if (categoryId && c.id == *categoryId) b.categoryName = c.name;
        b.bookName = name;
        b.authorName = author;
        b.price = price;
        b.cost = price / 2;
        b.quantity = quantity;
        b.isbn = isbn;
        b.publicationYear = QStringLiteral("2024");
        if (!categoryId) {
            // The form and the store want a category; older records may lack one.
            TestSupport::await(ApiService::saveBook(b));
            TestSupport::await(store()->fetchBooks());
            return b;
        }
        const std::optional<QString> refused = TestSupport::await(store()->addPublishingBook(b));
        if (refused) qWarning() << "book refused:" << *refused;
        return b;
    }

    ShellTest::Environment env;
    TestSupport::LocalServer server;
};

using ScreenTest::dialogNamed;
using ScreenTest::snackText;
using ScreenTest::waitForDialogNamed;
using ScreenTest::waitForSnack;

// Every label text inside a widget, joined by new lines.
inline QString labelsOf(QWidget *widget)
{
    QStringList texts;
    for (QLabel *l : widget->findChildren<QLabel *>()) texts << l->text();
    return texts.join(QLatin1Char('\n'));
}

} // namespace CatalogueTest
