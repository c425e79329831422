/*
 * Answers the widgets' requests by passing them on to MyApp, AppScreens and Navigator. It keeps no
 * state of its own, so each answer reflects the stores and screens of that moment.
 */
#include "app/application_shell.h"

#include "app/app_screens.h"
#include "app/my_app.h"
#include "widgets/navigator.h"

// Null before a MyApp exists; otherwise the first call creates the store.
UserProvider *ApplicationShell::users() const
{
    MyApp *app = MyApp::instance();
    return app ? app->userProvider() : nullptr;
}

AppSettingsProvider *ApplicationShell::identity() const
{
    MyApp *app = MyApp::instance();
    return app ? app->appSettingsProvider() : nullptr;
}

const QList<AppShell::MenuSection> &ApplicationShell::menu() const
{
    return AppScreens::menu();
}

QWidget *ApplicationShell::homeScreen() const
{
    return AppScreens::dashboard();
}

QWidget *ApplicationShell::loginScreen() const
{
    return AppScreens::login();
}

QWidget *ApplicationShell::screenStack(const QWidget *widget) const
{
    return Navigator::of(widget);
}

// Takes over the screen: when the stack is null or no Navigator, it is deleted here rather than
// leaked.
void ApplicationShell::replaceTop(QWidget *stack, QWidget *screen) const
{
    if (auto *nav = qobject_cast<Navigator *>(stack))
        nav->replace(screen);
    else
        delete screen;
}

void ApplicationShell::showAlone(QWidget *stack, QWidget *screen) const
{
    if (auto *nav = qobject_cast<Navigator *>(stack))
        nav->clearAndShow(screen);
    else
        delete screen;
}

// Pops only while the given screen is on top, so a late request cannot remove another one.
void ApplicationShell::pop(QWidget *stack, QWidget *screen) const
{
    if (auto *nav = qobject_cast<Navigator *>(stack); nav && nav->current() == screen) nav->pop();
}

void ApplicationShell::install()
{
    static ApplicationShell shell;
    AppShell::set(&shell);
}
