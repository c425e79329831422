#pragma once
// The catalogue screens' fixture (a thin ScreenTest::Session: categories and books seeded
// through the store, each screen opened in its own window) and helpers to find the dialogs
// and notices the screens open.
#include "app/my_app.h"
#include "models/app_user.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/screen_session.h"
#include "services/api_service.h"
#include "shell/shell_fixture.h"
#include "support/await.h"
#include "support/local_server.h"
#include "widgets/navigator.h"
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

// The screen fixture with the application started but no window until a screen opens, and
// the administrator signed in.
class Fixture : public ScreenTest::Session
{
public:
    Fixture() : ScreenTest::Session(Start::Later)
    {
        startWithoutWindow();
        signIn();
        waitIdle();
    }

    PublishingProvider *store() { return publishing(); }

    // Waits until the store's full load has ended.
    void waitIdle() { QVERIFY(waitForStore(15000)); }

    // The screen as the first screen of a new window.
    template <typename Screen>
    Screen *open()
    {
        waitIdle();
        app->openWindow(TestSupport::newScreen<Screen>(*app));
        auto *screen = ShellTest::currentScreen<Screen>(*app);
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
};

using ScreenTest::dialogNamed;
using ScreenTest::snackText;
using ScreenTest::waitForDialogNamed;
using ScreenTest::waitForSnack;

// Every label text inside a widget, joined by new lines.
inline QString labelsOf(QWidget *widget)
{
    QStringList texts;
    for (QLabel *l : widget->findChildren<QLabel *>())
        texts << l->text();
    return texts.join(QLatin1Char('\n'));
}

} // namespace CatalogueTest
