/*
 * Builds the login page as a stack of two views, a spinner and a form, and keeps it in step with
 * its state. Changes from the provider, the show/hide button or a refused login pass through
 * render(), which picks the view and sets the echo mode, the icon and the message. Field errors go
 * another way: validate() sets them and editing a field clears them. login() checks the fields,
 * awaits the provider, then emits loggedIn() and swaps the screen. The build methods must run
 * before connectForm() and render(), since they create the widgets these use.
 */
#include "screens/shell/login_page.h"

#include "providers/user_provider.h"
#include "widgets/app_shell.h"
#include "widgets/kit/action_runner.h"
#include "widgets/navigator.h"
#include "widgets/server_config_dialog.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QLabel *fieldError(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("role", "fieldError");
    label->hide();
    return label;
}
}

LoginPage::LoginPage(UserProvider *users, QWidget *parent) : QWidget(parent), m_users(users)
{
    setObjectName(QStringLiteral("LoginPage"));
    // A subclass of QWidget paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    m_stack = new QStackedLayout(this);
    m_loading = buildLoadingView();
    m_stack->addWidget(m_loading);
    m_form = buildFormView();
    m_stack->addWidget(m_form);
    connectForm();
    connect(m_users, &UserProvider::changed, this, &LoginPage::render);
    render();
}

// While the user list loads for the first time: a spinner alone.
QWidget *LoginPage::buildLoadingView()
{
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(loading, 40, Theme::white), 0, Qt::AlignHCenter);
    auto *loadingText = new QLabel(QStringLiteral("جاري التحميل..."), loading);
    loadingText->setProperty("role", "muted");
    loadingText->setAlignment(Qt::AlignCenter);
    loadingLayout->addWidget(loadingText);
    loadingLayout->addStretch(1);
    return loading;
}

// The card, centred; it grows with its messages, and the page scrolls when the window is too
// low for it.
QWidget *LoginPage::buildFormView()
{
    auto *formScroll = new QScrollArea(this);
    formScroll->setObjectName(QStringLiteral("LoginScroll"));
    // The form page is stretched to the viewport, which gives its stretches room to centre the
    // card; it scrolls only once it no longer fits.
    formScroll->setWidgetResizable(true);
    formScroll->setFrameShape(QFrame::NoFrame);
    formScroll->setFocusPolicy(Qt::NoFocus);
    auto *formPage = new QWidget(formScroll);
    auto *outer = new QVBoxLayout(formPage);
    outer->addStretch(1);
    m_card = buildCard(formPage);

    // Centred by stretches, not by an alignment: the layouts then measure the card at its
    // own width (at most 400) and give it the whole height its wrapped texts need.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The stretch of 100 against 1 and 1 gives the card nearly the whole row until its maximum
    // width stops it. Leaving spacing aside, in a row of 1000 its share would be about 980; it is
    // held at 400 and the two sides get 300 each.
    row->addWidget(m_card, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    formScroll->setWidget(formPage);
    return formScroll;
}

QFrame *LoginPage::buildCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("LoginCard"));
    card->setProperty("role", "card");
    card->setMaximumWidth(400);
    card->setMinimumWidth(340);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(8);
    // The order of these calls is the order from top to bottom and also, as Qt's default tab order
    // follows creation, the order of the Tab key.
    addHeading(card, layout);
    addUserNameField(card, layout);
    addPasswordField(card, layout);
    addErrorAndButtons(card, layout);
    return card;
}

// The product mark over the title.
void LoginPage::addHeading(QFrame *card, QVBoxLayout *layout)
{
    auto *mark = new QLabel(card);
    mark->setObjectName(QStringLiteral("ProductMark"));
    mark->setPixmap(
        QPixmap(QStringLiteral(":/assets/images/logo_1.png")).scaledToHeight(100, Qt::SmoothTransformation));
    mark->setAlignment(Qt::AlignCenter);
    layout->addWidget(mark);

    auto *title = new QLabel(QStringLiteral("تسجيل الدخول"), card);
    title->setObjectName(QStringLiteral("LoginTitle"));
    title->setFont(Theme::font(24, true));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Theme::titleText);
    title->setPalette(titlePalette);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(12);
}

void LoginPage::addUserNameField(QFrame *card, QVBoxLayout *layout)
{
    auto *userLabel = new QLabel(QStringLiteral("اسم المستخدم"), card);
    userLabel->setProperty("role", "fieldLabel");
    layout->addWidget(userLabel);
    m_userName = new QLineEdit(card);
    m_userName->setObjectName(QStringLiteral("UserNameField"));
    m_userName->addAction(Theme::icon(QStringLiteral("user"), Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    userLabel->setBuddy(m_userName);
    layout->addWidget(m_userName);
    m_userNameError = fieldError(card);
    layout->addWidget(m_userNameError);
}

// The password with its show/hide button beside it.
void LoginPage::addPasswordField(QFrame *card, QVBoxLayout *layout)
{
    auto *passwordLabel = new QLabel(QStringLiteral("كلمة المرور"), card);
    passwordLabel->setProperty("role", "fieldLabel");
    layout->addWidget(passwordLabel);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(4);
    m_password = new QLineEdit(card);
    m_password->setObjectName(QStringLiteral("PasswordField"));
    m_password->addAction(Theme::icon(QStringLiteral("lock"), Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    passwordLabel->setBuddy(m_password);
    m_toggle = new QToolButton(card);
    m_toggle->setObjectName(QStringLiteral("PasswordVisibilityButton"));
    m_toggle->setIconSize({20, 20});
    // A click on the button leaves the focus in the password field, and the Tab key passes the
    // button by. Its icon and tip come from render().
    m_toggle->setFocusPolicy(Qt::NoFocus);
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_toggle);
    layout->addLayout(passwordRow);
    m_passwordError = fieldError(card);
    layout->addWidget(m_passwordError);
}

// The login's failure, then "دخول" and "السيرفر".
void LoginPage::addErrorAndButtons(QFrame *card, QVBoxLayout *layout)
{
    m_error = new QLabel(card);
    m_error->setObjectName(QStringLiteral("LoginError"));
    m_error->setWordWrap(true);
    m_error->setFont(Theme::font(14));
    m_error->setProperty("role", "formError");
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();
    layout->addWidget(m_error);
    layout->addSpacing(8);

    m_loginButton = new QPushButton(QStringLiteral("دخول"), card);
    m_loginButton->setObjectName(QStringLiteral("LoginButton"));
    m_loginButton->setProperty("kind", "accent");
    m_loginButton->setFixedHeight(50);
    layout->addWidget(m_loginButton);

    m_serverButton = new QPushButton(Theme::icon(QStringLiteral("server"), Theme::accentPurple, 18),
                                     QStringLiteral("السيرفر"), card);
    m_serverButton->setObjectName(QStringLiteral("ServerButton"));
    m_serverButton->setProperty("kind", "accentOutlined");
    m_serverButton->setFixedHeight(40);
    layout->addWidget(m_serverButton);
}

void LoginPage::connectForm()
{
    // A field's error goes as soon as the field is edited.
    connect(m_userName, &QLineEdit::textEdited, this, [this] { clearFieldError(m_userName, m_userNameError); });
    connect(m_password, &QLineEdit::textEdited, this, [this] { clearFieldError(m_password, m_passwordError); });
    connect(m_userName, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    // The task is dropped here and for the button: a QCoro coroutine runs from the call on and
    // needs no one to hold it.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { login(); });
    connect(m_loginButton, &QPushButton::clicked, this, [this] { login(); });
    connect(m_toggle, &QToolButton::clicked, this, &LoginPage::toggleObscure);
    connect(m_serverButton, &QPushButton::clicked, this, [this] { showServerConfigDialog(this); });
}

void LoginPage::toggleObscure()
{
    // Only the flag changes here; render() derives the echo mode, the icon and the tip from it, so
    // the three cannot disagree.
    m_obscurePassword = !m_obscurePassword;
    render();
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The render() in the constructor runs while the page is not yet visible, and its try for the
    // focus ends early, so it is made again here.
    giveUserNameTheKeyboard();
}

// The login shows with the user name taking what is typed: at the program's start, the window
// may become active while another screen or the spinner stands (nothing then takes the keys),
// and after a logout the focus went with the screen that held it.
void LoginPage::giveUserNameTheKeyboard()
{
    if (!isVisible() || m_stack->currentWidget() != m_form) return;
    // focusWidget() names the window's focus holder even while the window is inactive, so the
    // check also works before activation.
    const QWidget *focus = window()->focusWidget();
    if (focus && m_form->isAncestorOf(focus)) return; // the user is already in the form
    m_userName->setFocus(Qt::OtherFocusReason);
}

void LoginPage::render()
{
    // The spinner needs both conditions: once the users are loaded, a later reload leaves the form
    // in view. The focus call has to follow this line, as it looks at the current view.
    m_stack->setCurrentWidget(m_users->isLoading() && !m_users->usersLoaded() ? m_loading : m_form);
    giveUserNameTheKeyboard();
    m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    m_toggle->setIcon(
        Theme::icon(m_obscurePassword ? QStringLiteral("eye") : QStringLiteral("eye-off"), Theme::onSurfaceMuted, 20));
    m_toggle->setToolTip(m_obscurePassword ? QStringLiteral("إظهار كلمة المرور") : QStringLiteral("إخفاء كلمة المرور"));
    m_error->setText(m_errorMessage);
    m_error->setVisible(!m_errorMessage.isEmpty());
}

bool LoginPage::validate()
{
    // The texts as typed are checked: a name of blanks passes and is sent trimmed.
    const bool userOk = !m_userName->text().isEmpty();
    const bool passwordOk = !m_password->text().isEmpty();
    // Both fields are judged before the result is formed, so with both empty both errors show at
    // once.
    m_userNameError->setText(userOk ? QString() : QStringLiteral("الرجاء إدخال اسم المستخدم"));
    m_userNameError->setVisible(!userOk);
    m_passwordError->setText(passwordOk ? QString() : QStringLiteral("الرجاء إدخال كلمة المرور"));
    m_passwordError->setVisible(!passwordOk);
    m_userName->setProperty("invalid", !userOk);
    m_password->setProperty("invalid", !passwordOk);
    // Qt does not restyle a widget by itself when a dynamic property changes, so a style rule on
    // "invalid" takes effect only after a repolish.
    Theme::repolish(m_userName);
    Theme::repolish(m_password);
    return userOk && passwordOk;
}

void LoginPage::clearFieldError(QLineEdit *field, QLabel *error)
{
    // Runs on every edit of the field, so it leaves early when nothing is marked. isHidden() reads
    // the label's own state and does not depend on whether the page is visible.
    if (error->isHidden() && !field->property("invalid").toBool()) return;
    error->clear();
    error->hide();
    field->setProperty("invalid", false);
    Theme::repolish(field);
}

QCoro::Task<void> LoginPage::login()
{
    if (!validate()) co_return;
    // The name loses its outer blanks; the password is sent exactly as typed.
    const QString userName = m_userName->text().trimmed();
    const QString password = m_password->text();
    // A refused login shows under the form, not in a snack bar.
    ActionRunner::Options options{.failed = [this](const QString &text) {
        m_errorMessage = text;
        render();
    }};
    // The name and password are captured by value, so edits made in the fields during the wait do
    // not change the request.
    ActionRunner::Work work = [users = m_users, userName, password]() -> QCoro::Task<std::optional<QString>> {
        co_await users->login(userName, password);
        co_return std::nullopt;
    };
    // The page may have left the screen during the wait; then neither the signal nor the change of
    // screen follows.
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done
        || !Navigator::isMounted(this))
        co_return;
    // A slot connected to loggedIn() may delete the page, so self is tested before the page is
    // used again.
    QPointer<LoginPage> self(this);
    emit loggedIn();
    if (!self) co_return;
    if (Navigator *nav = Navigator::of(this)) nav->replace(AppShell::instance()->homeScreen());
}
