#pragma once
// The server's login configuration (user name and password), shown and edited on the
// settings screen.
#include <QCoroTask>
#include <QObject>
#include <QString>

class SettingsProvider : public QObject
{
    Q_OBJECT
public:
    // Starts fetchSettings and loadAuth without waiting.
    explicit SettingsProvider(QObject *parent = nullptr);
    ~SettingsProvider() override;

    static QString defaultUsername();
    // A build setting; empty unless the delivered configuration sets one.
    static QString defaultPassword();

    const QString &username() const { return m_username; }
    const QString &password() const { return m_password; }
    // True once the configuration has come from the server: before that the user name is
    // the built-in one, and saving it could rename the account.
    bool isAuthLoaded() const { return m_authLoaded; }

    // Reads the configuration from the server; a failure leaves the fields as they were and
    // notifies nothing.
    QCoro::Task<void> loadAuth();
    // Saves both values; a failure reaches the caller, the fields keeping the new values.
    QCoro::Task<void> updateAuth(QString username, QString password);
    // Reads the printing-cost settings (not kept); a failure only goes to the debug console.
    QCoro::Task<void> fetchSettings();

signals:
    void changed();

private:
    QString m_username;
    QString m_password;
    bool m_authLoaded = false;
};
