#pragma once
// The first screen: makes sure a server address is configured and reachable before the
// login screen shows. On a first run it opens the server-address dialog; later runs probe
// the saved address and show a connection-error screen when it cannot be reached.
#include <QCoroTask>
#include <QWidget>
#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

class StartupGate : public QWidget
{
    Q_OBJECT
public:
    // `login` makes the login screen shown once the server answers.
    explicit StartupGate(std::function<QWidget *()> login, QWidget *parent = nullptr);

    bool checkDone() const { return m_checkDone; }
    bool serverError() const { return m_serverError; }
    QString message() const { return m_message; }

    // The server check: first-run dialog, or a probe of the saved address.
    QCoro::Task<void> ensureServerUrl();
    // Opens the server-address dialog over the gate and waits until it closes.
    QCoro::Task<void> showServerConfigDialog();
    // "إعادة المحاولة" and "تغيير إعدادات السيرفر" of the error screen.
    QCoro::Task<void> retry();
    QCoro::Task<void> changeServer();

    QWidget *errorScreen() const { return m_error; }
    QPushButton *retryButton() const { return m_retryButton; }
    QPushButton *changeServerButton() const { return m_changeButton; }

    // The least time the spinner shows for a retry or a change of server.
    static constexpr std::chrono::milliseconds userAttemptWait{600};

signals:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildWaitingScreen();
    QWidget *buildServerErrorScreen();
    void addErrorHeading(QWidget *column, QVBoxLayout *layout);
    void addServerButtons(QWidget *column, QVBoxLayout *layout);
    void rebuild();
    QCoro::Task<void> probeAndShow(std::chrono::milliseconds minimumWait = std::chrono::milliseconds(0));
    bool shown() const;

    std::function<QWidget *()> m_makeLogin;
    bool m_checkDone = false;
    bool m_serverError = false;
    QString m_message;
    bool m_started = false;

    QStackedLayout *m_stack;
    QWidget *m_waiting = nullptr;
    QWidget *m_error = nullptr;
    QWidget *m_login = nullptr;
    QPushButton *m_retryButton = nullptr;
    QPushButton *m_changeButton = nullptr;
};
