#pragma once
// The login screen: user name and password, the server-address dialog behind "السيرفر".
// A successful login replaces the current screen with the home dashboard.
#include <QCoroTask>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class UserProvider;

class LoginPage : public QWidget
{
    Q_OBJECT
public:
    explicit LoginPage(UserProvider *users, QWidget *parent = nullptr);

    // The login action of "دخول" and of Enter in the password field.
    QCoro::Task<void> login();

    bool obscurePassword() const { return m_obscurePassword; }
    QString errorMessage() const { return m_errorMessage; }

    QLineEdit *userNameField() const { return m_userName; }
    QLineEdit *passwordField() const { return m_password; }
    QLabel *userNameError() const { return m_userNameError; }
    QLabel *passwordError() const { return m_passwordError; }
    QLabel *errorLabel() const { return m_error; }
    QToolButton *visibilityButton() const { return m_toggle; }
    QPushButton *loginButton() const { return m_loginButton; }
    QPushButton *serverButton() const { return m_serverButton; }
    QFrame *card() const { return m_card; }

signals:
    // A login succeeded; the home screen replaces this one next.
    void loggedIn();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildLoadingView();
    QWidget *buildFormView();
    QFrame *buildCard(QWidget *parent);
    void addHeading(QFrame *card, QVBoxLayout *layout);
    void addUserNameField(QFrame *card, QVBoxLayout *layout);
    void addPasswordField(QFrame *card, QVBoxLayout *layout);
    void addErrorAndButtons(QFrame *card, QVBoxLayout *layout);
    void connectForm();
    void render();
    void giveUserNameTheKeyboard();
    bool validate();
    void toggleObscure();
    void clearFieldError(QLineEdit *field, QLabel *error);

    UserProvider *m_users;
    bool m_obscurePassword = true;
    QString m_errorMessage;

    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_form;
    QFrame *m_card;
    QLineEdit *m_userName;
    QLineEdit *m_password;
    QLabel *m_userNameError;
    QLabel *m_passwordError;
    QLabel *m_error;
    QToolButton *m_toggle;
    QPushButton *m_loginButton;
    QPushButton *m_serverButton;
};
