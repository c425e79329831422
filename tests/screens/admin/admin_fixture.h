#pragma once
// The administration screens' fixture (a thin ScreenTest::Session) and the small waits the
// screens' tests share.
#include "screens/screen_session.h"

#include "app/my_app.h"
#include "providers/settings_provider.h"
#include "providers/user_provider.h"
#include "screens/accounting/chart_maintenance_widget.h"
#include "screens/admin/publishing_settings_page.h"
#include "services/api_service.h"
#include "support/await.h"
#include "support/local_server.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace AdminTest {

// The screen fixture signed in as `username` (the server's administrator by default),
// showing a blank first screen.
class Session : public ScreenTest::Session
{
public:
    explicit Session(const QString &username = TestSupport::LocalServer::adminUsername(),
                     const QString &password = TestSupport::LocalServer::adminPassword())
        : ScreenTest::Session(Start::Later)
    {
        startWith([] { return new QWidget; });
        signIn(username, password);
    }
    ~Session() { FilePickers::clearOverride(); }

    // Shows `screen` alone and waits until it is on screen.
    template <typename Screen>
    Screen *show(Screen *screen)
    {
        app->navigator()->clearAndShow(screen);
        (void)QTest::qWaitForWindowExposed(app->window());
        return screen;
    }
    // The settings screen over the root view's stores, as the side menu opens it.
    PublishingSettingsPage *newSettingsPage()
    {
        MyApp *root = app;
        return new PublishingSettingsPage({
            .identity = root->appSettingsProvider(),
            .settings = root->settingsProvider(),
            .users = root->userProvider(),
            .chartOfAccounts = [root] { return new ChartMaintenanceWidget(root->accountingProvider()); },
            .reloadStores = [root] { root->reloadStores(); },
        });
    }
    // Waits until the configuration store has read the login configuration.
    void waitForConfiguration()
    {
        SettingsProvider *settings = app->settingsProvider();
        (void)QTest::qWaitFor([settings] { return settings->isAuthLoaded(); }, 10000);
    }
};

// The text of the notice on screen, waiting up to `timeoutMs` for one that holds `part`.
inline QString waitForNotice(QWidget *context, const QString &part, int timeoutMs = 15000)
{
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            SnackBar *bar = SnackBar::current(context);
            text = bar ? bar->text() : QString();
            return text.contains(part);
        },
        timeoutMs);
    return text;
}

// Answers the open confirmation dialog: confirm or cancel. False when none opened.
inline bool answerConfirmation(bool confirm)
{
    ConfirmDialog *dialog = ShellTest::waitForDialog<ConfirmDialog>();
    if (!dialog) return false;
    dialog->setProperty("dismissedByTest", true);
    (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
    return true;
}

// Replaces a field's text by typing it (lines of a plain text field with Return).
inline void retype(QPlainTextEdit *field, const QString &text)
{
    field->clear();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) QTest::keyClick(field, Qt::Key_Return);
        TestSupport::typeText(field, lines.at(i));
    }
}

inline void retype(QLineEdit *field, const QString &text)
{
    field->clear();
    TestSupport::typeText(field, text);
}

} // namespace AdminTest
