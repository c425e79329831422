/*
 * Builds one card out of three groups (the address in use, the typed address, test and save) and
 * runs its two actions as coroutines. Both keep their progress in member flags, which render()
 * turns into button texts, icons and visibility. Each action reads the field afresh when it
 * starts, so a save does not depend on an earlier test. A save compares the provider's base URL
 * before and after: the same value ends with a message here, a different one ends the session and
 * leads to the login screen.
 */
#include "screens/admin/server_settings_tab.h"

#include "providers/server_provider.h"
#include "providers/user_provider.h"
#include "services/error_text.h"
#include "widgets/app_shell.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/card_column.h"
#include "widgets/navigator.h"
#include "widgets/server_config_dialog.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The three add functions run first because they create the widgets that the connections,
// loadCurrentServer() and render() use; those pointers have no default value. render() follows
// loadCurrentServer() since it shows the address read there.
ServerSettingsTab::ServerSettingsTab(UserProvider *users, QWidget *parent) : QWidget(parent), m_users(users)
{
    setObjectName(QStringLiteral("ServerSettingsTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(CardColumn::scrollingColumn(this, column));

    QVBoxLayout *content = nullptr;
    QFrame *card =
        CardColumn::card(QStringLiteral("إعداد السيرفر"), QStringLiteral("تعديل عنوان السيرفر الذي يتصل به التطبيق"),
                         content, QStringLiteral("server"));
    column->addWidget(card);
    column->addStretch(1);
    addCurrentServer(card, content);
    addAddressField(card, content);
    addTestAndSave(card, content);

    // A QCoro task starts at the call, and dropping the returned Task does not stop it. A test can
    // therefore still be waiting when the tab is deleted, which is why testConnection() holds a
    // QPointer to the tab.
    connect(m_test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(m_save, &QPushButton::clicked, this, [this] { saveServer(); });
    // Enter in the field probes the address; saving stays a deliberate press.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { testConnection(); });

    loadCurrentServer();
    render();
    setFocusProxy(m_field);
}

// The address in use, on a green patch, written left to right.
void ServerSettingsTab::addCurrentServer(QFrame *card, QVBoxLayout *content)
{
    m_currentBox = new QFrame(card);
    m_currentBox->setProperty("role", "successBox");
    m_currentBox->setLayoutDirection(Qt::LeftToRight);
    auto *currentRow = new QHBoxLayout(m_currentBox);
    currentRow->setContentsMargins(12, 10, 12, 10);
    auto *check = new QLabel(m_currentBox);
    check->setPixmap(Theme::iconPixmap(QStringLiteral("circle-check"), Theme::successDark, 20));
    currentRow->addWidget(check);
    currentRow->addWidget(new QLabel(QStringLiteral("السيرفر الحالي: "), m_currentBox));
    m_current = new QLabel(m_currentBox);
    m_current->setObjectName(QStringLiteral("CurrentServerAddress"));
    QFont fixed(QStringLiteral("monospace"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setBold(true);
    m_current->setFont(fixed);
    m_current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    currentRow->addWidget(m_current, 1);
    content->addWidget(m_currentBox);
}

void ServerSettingsTab::addAddressField(QFrame *card, QVBoxLayout *content)
{
    auto *label = new QLabel(QStringLiteral("رابط السيرفر الكامل"), card);
    label->setProperty("role", "fieldLabel");
    content->addWidget(label);
    m_field = new QLineEdit(card);
    m_field->setObjectName(QStringLiteral("ServerAddressField"));
    m_field->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute keeps Qt from mirroring AlignLeft, so the address stays at the left edge
    // whatever the layout direction.
    m_field->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_field->setPlaceholderText(QStringLiteral("https://publishing-house.example-tunnel.net"));
    m_field->addAction(Theme::icon(QStringLiteral("link"), Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    label->setBuddy(m_field);
    content->addWidget(m_field);
    // A left-to-right mark before "/api": in the Arabic line its slash went to its end ("api/").
    QLabel *note = CardColumn::note(QStringLiteral("أدخل رابط السيرفر كاملاً وسيُضاف \u200E/api تلقائياً"), card);
    note->setObjectName(QStringLiteral("ApiSuffixNote"));
    content->addWidget(note);
}

// The test button, the box of its result, and the save button.
void ServerSettingsTab::addTestAndSave(QFrame *card, QVBoxLayout *content)
{
    // The buttons are made without text or icon and the box without a message: render() fills them
    // from the flags and hides the box until there is a result.
    m_test = new QPushButton(card);
    m_test->setObjectName(QStringLiteral("TestConnectionButton"));
    m_test->setProperty("kind", "blueOutlined");
    m_test->setMinimumHeight(44);
    content->addWidget(m_test);

    m_box = new QFrame(card);
    m_box->setObjectName(QStringLiteral("TestResultBox"));
    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    m_boxIcon = new QLabel(m_box);
    m_message = new QLabel(m_box);
    m_message->setObjectName(QStringLiteral("TestResultMessage"));
    m_message->setWordWrap(true);
    boxLayout->addWidget(m_boxIcon, 0, Qt::AlignTop);
    boxLayout->addWidget(m_message, 1);
    content->addWidget(m_box);

    m_save = new QPushButton(card);
    m_save->setObjectName(QStringLiteral("SaveServerButton"));
    m_save->setProperty("kind", "deepOrange");
    m_save->setMinimumHeight(48);
    content->addWidget(m_save);
}

// The field gets the address without its suffix, while m_currentServer keeps it whole: a base of
// "host/api" shows "host" in the field and "host/api" in the green box. Only an exact "/api"
// ending is cut, so the four characters removed are always those.
void ServerSettingsTab::loadCurrentServer()
{
    m_currentServer = ServerProvider::baseUrl();
    QString address = m_currentServer;
    if (address.endsWith(QStringLiteral("/api"))) address.chop(4);
    m_field->setText(address);
}

// Must be called after a change to any flag, the message or m_currentServer. It leaves m_field
// alone, so a redraw in the middle of an action does not overwrite what is being typed.
void ServerSettingsTab::render()
{
    m_currentBox->setVisible(!m_currentServer.isEmpty());
    m_current->setText(m_currentServer);

    m_test->setText(m_testing ? QStringLiteral("جاري الاختبار...") : QStringLiteral("اختبار الاتصال"));
    m_test->setIcon(
        Theme::icon(m_testing ? QStringLiteral("loader-circle") : QStringLiteral("network"), Theme::blue, 18));
    m_test->setEnabled(!m_testing);

    m_box->setVisible(m_lastMessage.has_value());
    if (m_lastMessage) {
        m_box->setProperty("role", m_success ? "successBox" : "errorBox");
        m_boxIcon->setPixmap(
            Theme::iconPixmap(m_success ? QStringLiteral("circle-check") : QStringLiteral("circle-alert"),
                              m_success ? Theme::successDark : Theme::errorDark, 20));
        m_message->setText(*m_lastMessage);
        // Qt does not apply a style sheet again when a dynamic property changes, so without this
        // the box could keep the colours of the previous result.
        Theme::repolish(m_box);
    }

    m_save->setText(m_saving ? QStringLiteral("جاري الحفظ...") : QStringLiteral("حفظ الإعدادات"));
    m_save->setIcon(Theme::icon(m_saving ? QStringLiteral("loader-circle") : QStringLiteral("save"), Theme::white, 18));
    m_save->setEnabled(!m_saving);
}

QCoro::Task<void> ServerSettingsTab::testConnection()
{
    const QString address = m_field->text().trimmed();
    if (address.isEmpty()) {
        SnackBar::error(this, QStringLiteral("يرجى إدخال رابط السيرفر"));
        co_return;
    }
    // Disabling the button does not stop Enter in the field, so this flag is what keeps a second
    // probe from starting beside the first.
    if (m_testing) co_return;
    QPointer<ServerSettingsTab> self(this);
    m_testing = true;
    // An earlier result may belong to another address, so its box disappears while the new probe
    // runs.
    m_lastMessage.reset();
    render();
    const ServerProbeResult result = co_await probeServer(address);
    // The tab may have been deleted during the wait; no member may be touched before this check.
    if (!self) co_return;
    m_testing = false;
    m_success = result.success;
    m_lastMessage = result.message;
    render();
}

QCoro::Task<void> ServerSettingsTab::saveServer()
{
    const QString address = m_field->text().trimmed();
    if (address.isEmpty() || m_saving) co_return;
    // Taken before the save so that base URL is compared with base URL. The typed text would not
    // do for this, as the field is filled without the "/api" ending.
    const QString before = ServerProvider::baseUrl();
    ActionRunner::Options options{.busy =
                                      [this](bool busy) {
                                          m_saving = busy;
                                          render();
                                      },
                                  .failurePrefix = QStringLiteral("فشل حفظ إعدادات السيرفر: ")};
    ActionRunner::Work work = [address]() -> QCoro::Task<std::optional<QString>> {
        co_await ServerProvider::setServerUrl(address);
        co_return std::nullopt;
    };
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    // Read back from the provider rather than copied from the field, so the box shows the address
    // as the provider now gives it.
    m_currentServer = ServerProvider::baseUrl();
    m_lastMessage.reset();
    m_success = false;
    render();
    const QString saved = QStringLiteral("تم حفظ إعدادات السيرفر بنجاح");
    if (m_currentServer == before) {
        SnackBar::success(this, saved);
        co_return;
    }
    // The login and its token belong to the old server: log out and ask for a new login on
    // the new one, which tells that the address was saved.
    QPointer<Navigator> nav(Navigator::of(this));
    m_users->logout();
    // The navigator was looked up while this tab was still in place. The QPointer reads null if
    // logging out led to its deletion, and then there is nowhere to show a login.
    if (!nav) co_return;
    QWidget *login = AppShell::instance()->loginScreen();
    nav->clearAndShow(login);
    // The message goes on the login screen, since that is the screen now shown.
    SnackBar::success(login, saved);
}
