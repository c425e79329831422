/*
 * Shows one of three pages in a stack: waiting, server error or login. The first show event starts
 * ensureServerUrl(), which either probes the configured address or opens the address dialog. The
 * outcome is written to m_checkDone, m_serverError and m_message, and rebuild() turns those into
 * the page to display, so the fields must be set before it is called. The error page's buttons
 * clear the flags, return to the waiting page and probe again. The coroutines can outlive the
 * gate, so after a wait they check that it still exists and is mounted before touching members.
 */
#include "screens/shell/startup_gate.h"

#include "providers/server_provider.h"
#include "services/error_text.h"
#include "widgets/navigator.h"
#include "widgets/server_config_dialog.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QCoroTimer>
#include <QDebug>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The address as the client holds it, in a fixed-width face and written left to right,
// after its caption in the text face.
QWidget *currentServerRow(QWidget *parent)
{
    auto *currentRow = new QWidget(parent);
    auto *currentLayout = new QHBoxLayout(currentRow);
    currentLayout->setContentsMargins(0, 0, 0, 0);
    currentLayout->setSpacing(6);
    auto *caption = new QLabel(QStringLiteral("السيرفر الحالي:"), currentRow);
    caption->setObjectName(QStringLiteral("CurrentServerCaption"));
    caption->setFont(Theme::font(13));
    caption->setProperty("role", "muted");
    auto *current = new QLabel(ServerProvider::baseUrl(), currentRow);
    current->setObjectName(QStringLiteral("CurrentServerLabel"));
    QFont mono(QStringLiteral("monospace"));
    // The hint lets Qt pick another fixed-width face where no family called "monospace" is
    // installed.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    current->setFont(mono);
    current->setProperty("role", "muted");
    current->setLayoutDirection(Qt::LeftToRight);
    current->setTextInteractionFlags(Qt::TextSelectableByMouse);
    current->setToolTip(ServerProvider::baseUrl());
    // This stretch and the one after the address share the spare width equally, which centres the
    // pair.
    currentLayout->addStretch(1);
    currentLayout->addWidget(caption);
    currentLayout->addWidget(current);
    currentLayout->addStretch(1);
    return currentRow;
}
} // namespace

StartupGate::StartupGate(std::function<QWidget *()> login, QWidget *parent)
    : QWidget(parent), m_makeLogin(std::move(login))
{
    setObjectName(QStringLiteral("StartupGate"));
    setProperty("role", "page");
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    m_stack = new QStackedLayout(this);
    m_waiting = buildWaitingScreen();
    m_stack->addWidget(m_waiting);
    // The waiting page has to be in the stack already, since rebuild() selects it while
    // m_checkDone is false. The login factory is not called at this point.
    rebuild();
}

void StartupGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again when the gate is hidden and shown; the flag keeps a later one from
    // starting a second check.
    if (m_started) return;
    m_started = true;
    // The check starts once, right after the first build is on screen.
    QPointer<StartupGate> self(this);
    // The zero timer puts the check off until control returns to the event loop, so a dialog does
    // not open from inside the show event.
    QTimer::singleShot(0, this, [self] {
        if (self) self->ensureServerUrl();
    });
}

// The coroutines call this after their QPointer test, in that order, because calling it on a
// destroyed gate would be invalid.
bool StartupGate::shown() const
{
    return Navigator::isMounted(this);
}

QWidget *StartupGate::buildWaitingScreen()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new Spinner(page, 40), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *text = new QLabel(QStringLiteral("جاري الاتصال بالسيرفر..."), page);
    text->setObjectName(QStringLiteral("WaitingText"));
    text->setFont(Theme::font(16));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return page;
}

// Made anew for each failure, because the message and the address are copied into labels while it
// is built and are not updated afterwards.
QWidget *StartupGate::buildServerErrorScreen()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("ServerErrorScreen"));
    auto *outer = new QVBoxLayout(page);
    outer->addStretch(1);
    auto *column = new QWidget(page);
    column->setMaximumWidth(450);
    column->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    addErrorHeading(column, layout);
    layout->addWidget(currentServerRow(column));
    addServerButtons(column, layout);

    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

// The cloud in its red circle, the title and the failure's message.
void StartupGate::addErrorHeading(QWidget *column, QVBoxLayout *layout)
{
    auto *iconCircle = new QLabel(column);
    iconCircle->setFixedSize(112, 112);
    iconCircle->setAlignment(Qt::AlignCenter);
    iconCircle->setPixmap(Theme::iconPixmap(QStringLiteral("cloud-off"), Theme::error, 64));
    iconCircle->setProperty("role", "errorCircle");
    // The radius is half the fixed size, 112 / 2 = 56, which turns the square label into a circle.
    // Change both together.
    iconCircle->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 56px; }").arg(Theme::errorLight.name()));
    layout->addWidget(iconCircle, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("تعذر الاتصال بالسيرفر"), column);
    title->setFont(Theme::font(22, true));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *box = new QFrame(column);
    box->setProperty("role", "errorBox");
    auto *boxLayout = new QVBoxLayout(box);
    // A failure that came without a message still gets a general one, so the box is not left
    // empty.
    auto *message = new QLabel(m_message.isEmpty() ? QStringLiteral("السيرفر غير متاح") : m_message, box);
    message->setObjectName(QStringLiteral("ServerErrorMessage"));
    message->setFont(Theme::font(14));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLayout->addWidget(message);
    layout->addWidget(box);
}

// "تغيير إعدادات السيرفر" and "إعادة المحاولة".
void StartupGate::addServerButtons(QWidget *column, QVBoxLayout *layout)
{
    m_changeButton = new QPushButton(Theme::icon(QStringLiteral("settings"), Theme::white, 18),
                                     QStringLiteral("تغيير إعدادات السيرفر"), column);
    m_changeButton->setObjectName(QStringLiteral("ChangeServerButton"));
    m_changeButton->setProperty("kind", "deepOrange");
    m_changeButton->setMinimumHeight(46);
    layout->addWidget(m_changeButton);

    m_retryButton = new QPushButton(Theme::icon(QStringLiteral("refresh-cw"), Theme::blue, 18),
                                    QStringLiteral("إعادة المحاولة"), column);
    m_retryButton->setObjectName(QStringLiteral("RetryButton"));
    m_retryButton->setProperty("kind", "blueOutlined");
    m_retryButton->setMinimumHeight(46);
    layout->addWidget(m_retryButton);

    // The returned tasks are dropped on purpose: a QCoro task starts at once and runs on without
    // anyone holding it.
    connect(m_changeButton, &QPushButton::clicked, this, [this] { changeServer(); });
    connect(m_retryButton, &QPushButton::clicked, this, [this] { retry(); });
}

// Maps the flags to a page. The waiting and login pages are kept and reused, while an error page
// is thrown away on each call and built again if still needed.
void StartupGate::rebuild()
{
    if (m_error) {
        m_stack->removeWidget(m_error);
        // Deletion is deferred because this can run inside the clicked signal of a button on that
        // very page, through retry() or changeServer(); deleting at once would destroy the sender
        // during its own signal.
        m_error->deleteLater();
        m_error = nullptr;
        // Both buttons go with the page, so the pointers handed out by the accessors are cleared
        // too.
        m_retryButton = nullptr;
        m_changeButton = nullptr;
    }
    if (!m_checkDone) {
        m_stack->setCurrentWidget(m_waiting);
    } else if (m_serverError) {
        m_error = buildServerErrorScreen();
        m_stack->addWidget(m_error);
        m_stack->setCurrentWidget(m_error);
    } else {
        // The login page is made the first time it is needed and then kept, so the factory runs
        // once as long as it returns a widget.
        if (!m_login) {
            m_login = m_makeLogin();
            m_stack->addWidget(m_login);
        }
        m_stack->setCurrentWidget(m_login);
    }
    // Sent after the page has been switched, so a listener sees the new state. The call made from
    // the constructor comes before anyone can connect.
    emit stateChanged();
}

QCoro::Task<void> StartupGate::ensureServerUrl()
{
    QPointer<StartupGate> self(this);
    bool configured = false;
    try {
        configured = co_await ServerProvider::isServerUrlConfigured();
    } catch (const std::exception &e) {
        // Unreadable preferences: ask for the address as on a first run.
        qWarning().noquote() << "Reading the server preference failed:" << errorText(e);
    }
    // The pointer is tested before shown(), and both before any member is used: the gate may have
    // been destroyed or unmounted during the wait.
    if (!self || !shown()) co_return;
    if (configured) {
        co_await probeAndShow();
        co_return;
    }
    co_await showServerConfigDialog();
    if (!self || !shown()) co_return;
    // After the first-run dialog closes, the login page follows directly, without a call to
    // probeAndShow() here.
    m_checkDone = true;
    m_serverError = false;
    rebuild();
}

QCoro::Task<void> StartupGate::showServerConfigDialog()
{
    // The leading :: selects the free function. Without it the name would find this method and
    // call itself again without end.
    co_await ::showServerConfigDialog(this);
}

QCoro::Task<void> StartupGate::probeAndShow(std::chrono::milliseconds minimumWait)
{
    QPointer<StartupGate> self(this);
    QElapsedTimer clock;
    // Started before the probe, so the time the probe takes counts towards the minimum wait.
    clock.start();
    const ServerProbeResult result = co_await probeServer(ServerProvider::baseUrl());
    if (!self || !shown()) co_return;
    // An attempt the user asked for shows its spinner long enough to be seen, even when
    // the answer is instant.
    const auto left = minimumWait - std::chrono::milliseconds(clock.elapsed());
    // With a minimum of 600 ms, a probe that took 150 ms leaves 450 ms to sleep; one that took 900
    // ms gives -300 and goes straight on. The default minimum of 0 adds no sleep.
    if (left.count() > 0) {
        co_await QCoro::sleepFor(left);
        if (!self || !shown()) co_return;
    }
    // The result is stored after the wait, so checkDone() and message() do not announce it while
    // the spinner is still showing.
    m_checkDone = true;
    m_serverError = !result.success;
    m_message = result.message;
    rebuild();
}

QCoro::Task<void> StartupGate::retry()
{
    m_checkDone = false;
    m_serverError = false;
    // Swaps the error page for the spinner before the first suspension, which also takes its
    // buttons away while the attempt runs.
    rebuild();
    co_await probeAndShow(userAttemptWait);
}

QCoro::Task<void> StartupGate::changeServer()
{
    QPointer<StartupGate> self(this);
    m_checkDone = false;
    m_serverError = false;
    rebuild();
    co_await showServerConfigDialog();
    if (!self || !shown()) co_return;
    // Probes whether or not the dialog changed the address, so closing it without a change acts as
    // a retry. Nothing here touches the gate after this wait, so no further check is needed.
    co_await probeAndShow(userAttemptWait);
}
