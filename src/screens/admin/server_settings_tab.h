#pragma once
// Tab "إعداد السيرفر" of the settings screen: the server address in use, a field to type
// another, a probe of the typed address and a save that makes it the address of every
// later request. A save that changes the address ends the session: the login belongs to
// the old server.
#include <QCoroTask>
#include <QWidget>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class UserProvider;

class ServerSettingsTab : public QWidget
{
    Q_OBJECT
public:
    // `users`: the session a change of server ends.
    explicit ServerSettingsTab(UserProvider *users, QWidget *parent = nullptr);

    QLineEdit *addressField() const { return m_field; }
    QPushButton *testButton() const { return m_test; }
    QPushButton *saveButton() const { return m_save; }
    QFrame *currentServerBox() const { return m_currentBox; }
    QLabel *currentServerLabel() const { return m_current; }
    QFrame *messageBox() const { return m_box; }
    QLabel *messageLabel() const { return m_message; }
    const QString &currentServer() const { return m_currentServer; }

    QCoro::Task<void> testConnection();
    QCoro::Task<void> saveServer();

private:
    void addCurrentServer(QFrame *card, QVBoxLayout *content);
    void addAddressField(QFrame *card, QVBoxLayout *content);
    void addTestAndSave(QFrame *card, QVBoxLayout *content);
    void loadCurrentServer();
    void render();

    UserProvider *m_users;
    QFrame *m_currentBox;
    QLabel *m_current;
    QLineEdit *m_field;
    QPushButton *m_test;
    QFrame *m_box;
    QLabel *m_boxIcon;
    QLabel *m_message;
    QPushButton *m_save;
    QString m_currentServer;
    bool m_testing = false;
    bool m_saving = false;
    bool m_success = false;
    std::optional<QString> m_lastMessage;
};
