#include "app/my_app.h"

#include "app/app_screens.h"
#include "app/application_shell.h"
#include "app/window_placement.h"
#include "providers/accounting_provider.h"
#include "providers/app_settings_provider.h"
#include "providers/notes_provider.h"
#include "providers/publishing_employee_provider.h"
#include "providers/publishing_provider.h"
#include "providers/settings_provider.h"
#include "providers/user_provider.h"
#include "screens/shell/startup_gate.h"
#include "widgets/navigator.h"
#include "widgets/system_print_service.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QCoroTask>
#include <QMainWindow>
#include <QTimer>

namespace {
QPointer<MyApp> s_instance;
// Marks a store let go at a logout, until it is deleted.
constexpr const char *kLetGo = "letGoAtLogout";

// A reload started and left to run; the stores keep and show their own failures.
QCoro::Task<void> runReload(QCoro::Task<void> load)
{
    try {
        co_await std::move(load);
    } catch (...) {}
}
}

MyApp::MyApp(QObject *parent) : QObject(parent)
{
    s_instance = this;
    ApplicationShell::install();
    SystemPrintService::install();
}

MyApp::~MyApp()
{
    WindowPlacement::remember(m_window.get());
    // Screens go before the stores they observe.
    m_window.reset();
}

MyApp *MyApp::instance()
{
    return s_instance.data();
}

void MyApp::run()
{
    openWindow(new StartupGate(&AppScreens::login));
}

void MyApp::openWindow(QWidget *firstScreen)
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) Theme::apply(*app);
    m_window = std::make_unique<QMainWindow>();
    m_window->setWindowTitle(QStringLiteral("نظام إدارة النشر"));
    m_navigator = new Navigator(m_window.get());
    m_window->setCentralWidget(m_navigator);
    Navigator::setMain(m_navigator);
    WindowPlacement::place(m_window.get());
    m_navigator->push(firstScreen);
    m_window->show();
}

// ---- store registry ----

SettingsProvider *MyApp::settingsProvider()
{
    return store(m_settingsProvider);
}

AppSettingsProvider *MyApp::appSettingsProvider()
{
    return store(m_appSettingsProvider);
}

NotesProvider *MyApp::notesProvider()
{
    return store(m_notesProvider);
}

UserProvider *MyApp::userProvider()
{
    if (!m_userProvider) {
        store(m_userProvider, UserProvider::IdentitySource([this] { return appSettingsProvider(); }));
        connect(m_userProvider, &UserProvider::loggedOut, this, &MyApp::forgetSession);
    }
    return m_userProvider;
}

PublishingProvider *MyApp::publishingProvider()
{
    return store(m_publishingProvider);
}

PublishingEmployeeProvider *MyApp::publishingEmployeeProvider()
{
    return store(m_publishingEmployeeProvider);
}

AccountingProvider *MyApp::accountingProvider()
{
    return store(m_accountingProvider);
}

QStringList MyApp::existingStores() const
{
    QStringList names;
    for (QObject *child : children()) {
        if (!child->property(kLetGo).toBool()) names << QString::fromLatin1(child->metaObject()->className());
    }
    return names;
}

void MyApp::forgetSession()
{
    // The user store keeps only the login, and the identity store goes back to the built-in
    // identity (the client has already dropped the database name).
    if (m_appSettingsProvider) m_appSettingsProvider->clearState();
    QList<QPointer<QObject>> old;
    const auto letGo = [&old](auto &slot) {
        if (!slot) return;
        slot->setProperty(kLetGo, true);
        old.append(slot.data());
        slot.clear();
    };
    letGo(m_settingsProvider);
    letGo(m_notesProvider);
    letGo(m_publishingProvider);
    letGo(m_publishingEmployeeProvider);
    letGo(m_accountingProvider);
    // The logout goes on to clear the screen stack: the screens that read these stores are
    // deleted first. An answer still under way then finds its store gone and is dropped.
    QTimer::singleShot(0, this, [old] {
        for (const QPointer<QObject> &store : old)
            if (store) store->deleteLater();
    });
}

void MyApp::reloadStores()
{
    if (m_settingsProvider) runReload(m_settingsProvider->loadAuth());
    if (m_appSettingsProvider) runReload(m_appSettingsProvider->loadFromServer());
    if (m_notesProvider) runReload(m_notesProvider->loadNotes());
    if (m_userProvider && m_userProvider->usersLoaded()) runReload(m_userProvider->loadUsers());
    if (m_publishingProvider) {
        runReload(m_publishingProvider->init());
        runReload(m_publishingProvider->fetchBankTransactions());
    }
    if (m_publishingEmployeeProvider) runReload(m_publishingEmployeeProvider->fetchEmployees());
    if (m_accountingProvider) runReload(m_accountingProvider->loadData());
}
