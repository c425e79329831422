/*
 * Asks for the server address, probes it and stores it. The constructor builds the form and ends
 * in render(), which redraws the buttons and result box from m_testing, m_success and
 * m_lastMessage; test() and save() change those fields and call it again. A passed test enables
 * the save button, and a completed save closes the dialog. Both actions are coroutines that wait
 * on ApiSession, so each holds a QPointer and checks it before touching members again.
 */
#include "widgets/server_config_dialog.h"

#include "services/api_service.h"
#include "services/api_session.h"
#include "services/error_text.h"
#include "widgets/theme.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The address is taken by value so that the coroutine frame keeps its own copy across the wait. A
// reply without a boolean "success" counts as a failed probe, because toBool() then gives false.
QCoro::Task<ServerProbeResult> probeServer(QString address)
{
    const QJsonObject result = co_await ApiSession::testServerConnection(address);
    co_return ServerProbeResult{result.value(QStringLiteral("success")).toBool(),
                                result.value(QStringLiteral("message")).toString()};
}

ServerConfigDialog::ServerConfigDialog(QWidget *context) : AppDialog(context, false)
{
    setObjectName(QStringLiteral("ServerConfigDialog"));
    setHeading(QStringLiteral("إعداد الاتصال بالسيرفر"), QStringLiteral("server"), Theme::deepOrange);

    auto *content = new QWidget(this);
    content->setFixedWidth(460);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // A left-to-right mark before "/api": in the Arabic line its slash went to its end ("api/").
    auto *instruction = new QLabel(QStringLiteral("أدخل رابط السيرفر كاملاً (سيُضاف \u200E/api تلقائياً):"), content);
    instruction->setObjectName(QStringLiteral("ApiSuffixNote"));
    instruction->setFont(Theme::font(13));
    instruction->setWordWrap(true);
    layout->addWidget(instruction);

    auto *label = new QLabel(QStringLiteral("رابط السيرفر الكامل"), content);
    label->setProperty("role", "fieldLabel");
    layout->addWidget(label);
    m_field = new QLineEdit(ApiSession::baseUrl(), content);
    m_field->setObjectName(QStringLiteral("ServerAddressField"));
    // Addresses are written left to right whatever the interface direction.
    m_field->setLayoutDirection(Qt::LeftToRight);
    // AlignAbsolute stops Qt from mirroring the left alignment in a right-to-left layout.
    m_field->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_field->setPlaceholderText(QStringLiteral("https://publishing-house.example-tunnel.net"));
    m_field->addAction(Theme::icon(QStringLiteral("link"), Theme::onSurfaceMuted, 18), QLineEdit::LeadingPosition);
    label->setBuddy(m_field);
    layout->addWidget(m_field);

    m_test = new QPushButton(content);
    m_test->setObjectName(QStringLiteral("TestConnectionButton"));
    m_test->setProperty("kind", "outlined");
    m_test->setMinimumHeight(44);
    // Otherwise keyboard focus alone could make this the default button; updateDefaultButton() is
    // to decide that.
    m_test->setAutoDefault(false);
    layout->addWidget(m_test);

    m_box = new QFrame(content);
    m_box->setObjectName(QStringLiteral("TestResultBox"));
    auto *boxLayout = new QHBoxLayout(m_box);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    m_boxIcon = new QLabel(m_box);
    m_message = new QLabel(m_box);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("TestResultMessage"));
    boxLayout->addWidget(m_boxIcon, 0, Qt::AlignTop);
    boxLayout->addWidget(m_message, 1);
    layout->addWidget(m_box);

    contentLayout()->addWidget(content);

    m_save = addAction(QStringLiteral("حفظ واتصال"), QStringLiteral("primary"));
    m_save->setObjectName(QStringLiteral("SaveServerButton"));

    // QCoro tasks start at once and run on after the returned task is dropped, so the click
    // handlers need not wait for them.
    connect(m_test, &QPushButton::clicked, this, [this] { test(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Enter in the field presses the dialog's default button: the test, or the save once
    // the address as it stands has passed its test.
    connect(m_field, &QLineEdit::textChanged, this, &ServerConfigDialog::updateDefaultButton);
    // Must come last: it uses every widget made above, m_save included, and gives the test button
    // its first text and icon.
    render();
}

void ServerConfigDialog::render()
{
    if (m_testing) {
        m_test->setIcon(Theme::icon(QStringLiteral("loader-circle"), Theme::primary, 18));
        m_test->setText(QStringLiteral("جاري الاختبار..."));
    } else {
        m_test->setIcon(Theme::icon(QStringLiteral("network"), Theme::primary, 18));
        m_test->setText(QStringLiteral("اختبار الاتصال"));
    }
    m_test->setEnabled(!m_testing);

    // The box depends on a message being set, not on its text: an empty message still shows it.
    m_box->setVisible(m_lastMessage.has_value());
    if (m_lastMessage) {
        m_box->setProperty("role", m_success ? "successBox" : "errorBox");
        m_boxIcon->setPixmap(
            Theme::iconPixmap(m_success ? QStringLiteral("circle-check") : QStringLiteral("circle-alert"),
                              m_success ? Theme::successDark : Theme::errorDark, 20));
        m_message->setText(*m_lastMessage);
        // Qt does not re-evaluate style sheet rules when a dynamic property changes, so the new
        // role shows only after a repolish.
        Theme::repolish(m_box);
        Theme::repolish(m_message);
    }
    m_save->setEnabled(m_success);
    updateDefaultButton();
    // The result box comes and goes and its text wraps, so the height is fitted anew.
    adjustSize();
}

QPushButton *ServerConfigDialog::defaultButton() const
{
    return m_save->isDefault() ? m_save : m_test;
}

// Compares the trimmed field with the address last tested: after "host1" passes, typing "host12"
// makes Enter test again, and going back to "host1" makes it save. Setting one button as default
// clears the other in the same dialog.
void ServerConfigDialog::updateDefaultButton()
{
    const bool saveNext = m_success && m_field->text().trimmed() == m_testedAddress;
    (saveNext ? m_save : m_test)->setDefault(true);
}

QCoro::Task<void> ServerConfigDialog::test()
{
    const QString address = m_field->text().trimmed();
    if (address.isEmpty() || m_testing) co_return;
    QPointer<ServerConfigDialog> self(this);
    // Set before the wait, so that a second click or Enter returns early instead of starting a
    // parallel probe.
    m_testing = true;
    m_lastMessage.reset();
    render();
    const ServerProbeResult result = co_await probeServer(address);
    // The dialog may be destroyed or hidden during the probe; self is checked first because
    // isVisible() needs a living object.
    if (!self || !isVisible()) co_return;
    m_testing = false;
    m_success = result.success;
    // The address that was sent, not the field's present text, which may have been edited during
    // the wait.
    m_testedAddress = address;
    m_lastMessage = result.message;
    render();
}

QCoro::Task<void> ServerConfigDialog::save()
{
    // A blank field would leave every request without a server address: saving it does
    // nothing, even after an earlier successful test.
    const QString address = m_field->text().trimmed();
    if (address.isEmpty() || !m_success || m_saving) co_return;
    QPointer<ServerConfigDialog> self(this);
    // Blocks a second save while the first is still being written.
    m_saving = true;
    try {
        co_await ApiSession::setServerUrl(address);
    } catch (const std::exception &e) {
        // The preferences could not be written: say so and stay open.
        qWarning().noquote() << "Saving the server address failed:" << errorText(e);
        if (!self) co_return;
        m_saving = false;
        // Disables the save button again, so another test must pass before a retry.
        m_success = false;
        m_lastMessage = errorText(e);
        render();
        co_return;
    }
    if (!self) co_return;
    m_saving = false;
    accept();
}

QCoro::Task<void> showServerConfigDialog(QWidget *context)
{
    auto *dialog = new ServerConfigDialog(context);
    co_await AppDialog::openAndWait(dialog);
}
