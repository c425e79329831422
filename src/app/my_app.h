#pragma once
// The root view: the store registry, the theme and locale, and the main window whose
// first screen is the start gate. Each store is created the first time a screen reads it
// and lives above the navigation stack. A logout lets go of every store that holds what
// was read under the user's rights (lists, their load failures, the configuration): the
// next user's screens make them anew, and so load afresh, as at the start.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <utility>

class AccountingProvider;
class AppSettingsProvider;
class Navigator;
class NotesProvider;
class PublishingEmployeeProvider;
class PublishingProvider;
class QMainWindow;
class QWidget;
class SettingsProvider;
class UserProvider;

class MyApp : public QObject
{
    Q_OBJECT
public:
    explicit MyApp(QObject *parent = nullptr);
    ~MyApp() override;

    // The running root view (null before one exists).
    static MyApp *instance();

    // Applies theme and locale and shows the main window with the start gate.
    void run();
    // Applies theme and locale and shows the main window with `firstScreen` (run() uses
    // the start gate; tests start elsewhere).
    void openWindow(QWidget *firstScreen);
    QMainWindow *window() const { return m_window.get(); }
    Navigator *navigator() const { return m_navigator; }

    // ---- store registry, in the order of registration ----
    SettingsProvider *settingsProvider();
    AppSettingsProvider *appSettingsProvider();
    NotesProvider *notesProvider(); // registered, but no screen reads it: the notes are never fetched
    UserProvider *userProvider();
    PublishingProvider *publishingProvider();
    PublishingEmployeeProvider *publishingEmployeeProvider();
    AccountingProvider *accountingProvider();

    // Class names of the stores in use, in order of creation.
    QStringList existingStores() const;
    // After the server's data was replaced (a restore, clearing all data): every store that
    // exists reads its data again, so that no screen saves a stale list back. Starts the
    // loads without waiting for them.
    void reloadStores();

signals:
    void storeCreated(QObject *store);

private:
    // After a logout: the stores read under the user's rights are let go (deleted once the
    // screens that read them are gone) and made anew on their next read.
    void forgetSession();

    template <typename T, typename... Args>
    T *store(QPointer<T> &slot, Args &&...args)
    {
        if (!slot) {
            slot = new T(std::forward<Args>(args)..., this);
            emit storeCreated(slot);
        }
        return slot;
    }

    QPointer<SettingsProvider> m_settingsProvider;
    QPointer<AppSettingsProvider> m_appSettingsProvider;
    QPointer<NotesProvider> m_notesProvider;
    QPointer<UserProvider> m_userProvider;
    QPointer<PublishingProvider> m_publishingProvider;
    QPointer<PublishingEmployeeProvider> m_publishingEmployeeProvider;
    QPointer<AccountingProvider> m_accountingProvider;

    std::unique_ptr<QMainWindow> m_window;
    Navigator *m_navigator = nullptr;
};
