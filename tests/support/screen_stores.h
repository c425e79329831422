#pragma once
// Screens take the stores they read as constructor arguments; the menu table hands them the
// application's. A test running a whole root view opens a screen the same way:
// `TestSupport::newScreen<SalesInvoicePage>(app)` gives each store parameter the root
// view's store of that type (made on first read, as in the program); the other arguments
// follow the stores. Tests without a root view pass stores they made themselves.
#include "app/my_app.h"
#include "widgets/app_shell.h"

#include <type_traits>
#include <utility>

namespace TestSupport {

// Converts to whichever store of the root view a parameter asks for.
class AppStores
{
public:
    explicit AppStores(MyApp &app) : m_app(&app) {}
    operator PublishingProvider *() const { return m_app->publishingProvider(); }
    operator AccountingProvider *() const { return m_app->accountingProvider(); }
    operator PublishingEmployeeProvider *() const { return m_app->publishingEmployeeProvider(); }
    operator UserProvider *() const { return m_app->userProvider(); }
    operator AppSettingsProvider *() const { return m_app->appSettingsProvider(); }

private:
    MyApp *m_app;
};

template <typename Screen, typename... Rest>
Screen *newScreen(MyApp &app, Rest &&...rest)
{
    const AppStores s(app);
    if constexpr (std::is_constructible_v<Screen, Rest...>)
        return new Screen(std::forward<Rest>(rest)...);
    else if constexpr (std::is_constructible_v<Screen, AppStores, Rest...>)
        return new Screen(s, std::forward<Rest>(rest)...);
    else if constexpr (std::is_constructible_v<Screen, AppStores, AppStores, Rest...>)
        return new Screen(s, s, std::forward<Rest>(rest)...);
    else
        return new Screen(s, s, s, std::forward<Rest>(rest)...);
}

// What a screen test without a root view sets in place of the application's shell: the
// signed-in user whose rights the action runner checks, and no menu or screen stack. Puts
// back the shell that was set before when it goes.
class BareShell : public AppShell
{
public:
    explicit BareShell(UserProvider *users) : m_users(users), m_previous(AppShell::instance()) { AppShell::set(this); }
    ~BareShell() override { AppShell::set(m_previous); }
    BareShell(const BareShell &) = delete;
    BareShell &operator=(const BareShell &) = delete;

    UserProvider *users() const override { return m_users; }
    AppSettingsProvider *identity() const override { return nullptr; }
    const QList<MenuSection> &menu() const override { return m_menu; }
    QWidget *homeScreen() const override { return nullptr; }
    QWidget *loginScreen() const override { return nullptr; }
    QWidget *screenStack(const QWidget *) const override { return nullptr; }
    void replaceTop(QWidget *, QWidget *) const override {}
    void showAlone(QWidget *, QWidget *) const override {}
    void pop(QWidget *, QWidget *) const override {}

private:
    UserProvider *m_users;
    AppShell *m_previous;
    QList<MenuSection> m_menu;
};

} // namespace TestSupport
