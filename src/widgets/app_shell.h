#pragma once
// What the frame, the side menu, the action runner and the back button need from the running
// application: the signed-in user, the stores they watch, the screen stack and the menu. The application
// sets it at start (app/application_shell.cpp), so widgets never include the application's
// headers and the screens can include the widgets.
#include <QList>
#include <QString>
#include <functional>

class AppSettingsProvider;
class PublishingProvider;
class QWidget;
class UserProvider;

class AppShell
{
public:
    struct MenuEntry
    {
        QString icon;
        QString title;
        std::function<QWidget *()> open;
    };

    // Entries shown together while `shown` holds for the logged-in user.
    struct MenuGroup
    {
        std::function<bool(const UserProvider &)> shown;
        QList<MenuEntry> entries;
    };

    // Sections of the side menu, top to bottom; a divider stands before each.
    using MenuSection = QList<MenuGroup>;

    virtual ~AppShell() = default;

    // The stores; null before the application exists.
    virtual UserProvider *users() const = 0;
    virtual AppSettingsProvider *identity() const = 0;
    virtual PublishingProvider *publishing() const = 0;

    virtual const QList<MenuSection> &menu() const = 0;
    virtual QWidget *homeScreen() const = 0;
    virtual QWidget *loginScreen() const = 0;

    // The screen stack that shows `widget` (else the main window's); null when there is none.
    virtual QWidget *screenStack(const QWidget *widget) const = 0;
    // On a stack from screenStack(): the top screen replaced, or `screen` shown alone.
    virtual void replaceTop(QWidget *stack, QWidget *screen) const = 0;
    virtual void showAlone(QWidget *stack, QWidget *screen) const = 0;
    // On a stack from screenStack(): `screen` taken off when it is the top one (a screen
    // that closes itself); nothing otherwise.
    virtual void pop(QWidget *stack, QWidget *screen) const = 0;

    // The shell the application set; null when none is (widgets then do without).
    static AppShell *instance();
    // Sets the shell (not owned); nullptr clears it.
    static void set(AppShell *shell);
};
