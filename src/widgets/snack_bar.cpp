#include "widgets/snack_bar.h"

#include "domain/money.h"
#include "widgets/app_dialog.h"
#include "widgets/app_shell.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

namespace {
// The window the user is working in: the active modal dialog while one is open (a notice
// drawn on the window behind it would go unseen), else the window of `context`.
QWidget *hostFor(QWidget *context)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    return context ? context->window() : nullptr;
}

// The screen a notice raised from `context` belongs to: the screen of the stack that holds
// `context` (a dialog belongs to the screen it was opened from), else, for a notice raised on
// the window itself, the screen it shows. Null outside any screen stack.
QWidget *screenOf(QWidget *context)
{
    const AppShell *shell = AppShell::instance();
    QWidget *stack = shell && context ? shell->screenStack(context) : nullptr;
    if (!stack) return nullptr;
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (w->parentWidget() == stack) return w;
    }
    for (QWidget *w = context; w; w = w->parentWidget()) {
        if (w == stack->window()) {
            auto *stacked = qobject_cast<QStackedWidget *>(stack);
            return stacked ? stacked->currentWidget() : nullptr;
        }
    }
    return nullptr;
}
}

SnackBar::SnackBar(QWidget *host, const QString &text, Kind kind, int durationMs)
    : QFrame(host), m_kind(kind), m_durationMs(durationMs), m_host(host)
{
    setObjectName(QStringLiteral("SnackBar"));
    setAttribute(Qt::WA_StyledBackground);
    const char *name = "info";
    switch (kind) {
    case Kind::Success: name = "success"; break;
    case Kind::Error: name = "error"; break;
    case Kind::Warning: name = "warning"; break;
    case Kind::Info: break;
    }
    setProperty("kind", name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(12);
    m_label = new QLabel(text, this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1);
    host->installEventFilter(this);
    // A failure stays until the user has seen it and acts.
    if (kind == Kind::Error) {
        m_durationMs = 0;
        addCloseButton();
    }
    if (m_durationMs > 0) expireAfter(m_durationMs);
    m_focusBack = QApplication::focusWidget();
    connect(qApp, &QApplication::focusChanged, this, &SnackBar::noteFocus);
}

SnackBar::~SnackBar()
{
    // Its children give up the keyboard while QWidget takes them down, after this part of the
    // notice is gone: no focus change may reach noteFocus then.
    disconnect(qApp, &QApplication::focusChanged, this, &SnackBar::noteFocus);
}

void SnackBar::expireAfter(int durationMs)
{
    m_durationMs = durationMs;
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
    }
    m_timer->start(durationMs);
}

void SnackBar::noteFocus(QWidget *old, QWidget *now)
{
    // Only the moment the notice takes the keyboard (a click on its close or action button,
    // or Tab into it) names the widget to give it back to.
    if (now && isAncestorOf(now) && old && old != this && !isAncestorOf(old)) m_focusBack = old;
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, Kind kind, int durationMs)
{
    QWidget *host = hostFor(context);
    if (!host) return nullptr;
    if (SnackBar *old = current(host)) old->dismiss();
    auto *bar = new SnackBar(host, text, kind, durationMs);
    bar->belongTo(screenOf(context));
    if (bar->property("dismissed").toBool()) return bar;
    bar->place();
    bar->QFrame::show();
    bar->raise();
    return bar;
}

SnackBar *SnackBar::success(QWidget *context, const QString &text, int durationMs)
{
    return show(context, text, Kind::Success, durationMs);
}

SnackBar *SnackBar::error(QWidget *context, const QString &text)
{
    return show(context, text, Kind::Error, 0);
}

SnackBar *SnackBar::refusal(QWidget *context, const QString &text)
{
    SnackBar *bar = show(context, text, Kind::Error, 0);
    if (!bar || bar->property("dismissed").toBool()) return bar;
    bar->m_refusal = true;
    bar->expireAfter(defaultDurationMs);
    return bar;
}

void SnackBar::withdrawRefusal(QWidget *context)
{
    if (!context) return;
    for (QWidget *host : {context->window(), hostFor(context)}) {
        if (!host) continue;
        const auto bars = host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
        for (SnackBar *bar : bars)
            if (bar->m_refusal) bar->dismiss();
    }
}

SnackBar *SnackBar::showWithAction(QWidget *context, const QString &text, const QString &actionText,
                                   std::function<void()> action, Kind kind)
{
    SnackBar *bar = show(context, text, kind, 0);
    if (!bar) return nullptr;
    auto *layout = static_cast<QHBoxLayout *>(bar->layout());
    bar->m_action = new QPushButton(actionText, bar);
    // The action stands before the close button.
    layout->insertWidget(bar->m_close ? layout->indexOf(bar->m_close) : layout->count(), bar->m_action);
    bar->addCloseButton();
    connect(bar->m_action, &QPushButton::clicked, bar, [bar, action] {
        bar->dismiss();
        if (action) action();
    });
    bar->place();
    return bar;
}

void SnackBar::addCloseButton()
{
    if (m_close) return;
    m_close = new QPushButton(this);
    m_close->setObjectName(QStringLiteral("SnackBarClose"));
    m_close->setIcon(Theme::icon(QStringLiteral("x"), Theme::white, 18));
    m_close->setToolTip(QStringLiteral("إغلاق"));
    m_close->setAccessibleName(QStringLiteral("إغلاق"));
    layout()->addWidget(m_close);
    connect(m_close, &QPushButton::clicked, this, &SnackBar::dismiss);
}

void SnackBar::belongTo(QWidget *screen)
{
    if (!screen) return;
    m_screen = screen;
    // Raised for a screen that is covered or leaving: nobody would know whose it is.
    if (screen->isHidden()) {
        dismiss();
        return;
    }
    screen->installEventFilter(this);
    connect(screen, &QObject::destroyed, this, &SnackBar::dismiss);
}

SnackBar *SnackBar::fileSaved(QWidget *context, const QString &text, const QString &path, std::function<void()> open)
{
    if (!open) open = [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // The mark keeps the path as written in the right-to-left line, its first slash at the left.
    return showWithAction(context, text + QChar(Money::leftToRightMark) + path, QStringLiteral("فتح"), std::move(open));
}

SnackBar *SnackBar::current(QWidget *context)
{
    QWidget *host = hostFor(context);
    if (!host) return nullptr;
    const auto bars = host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars) {
        if (!bar->property("dismissed").toBool()) return bar;
    }
    return nullptr;
}

QString SnackBar::text() const
{
    return m_label->text();
}

void SnackBar::dismiss()
{
    if (property("dismissed").toBool()) return;
    setProperty("dismissed", true);
    // The notice has the keyboard (its button was clicked): back to where the user was typing.
    if (QWidget *focus = QApplication::focusWidget();
        focus && isAncestorOf(focus) && m_focusBack && m_focusBack->isVisible() && !isAncestorOf(m_focusBack))
        m_focusBack->setFocus(Qt::OtherFocusReason);
    hide();
    deleteLater();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
    // Its screen left the stack or another screen covers it (a window minimised hides
    // nothing on its own).
    if (watched == m_screen && event->type() == QEvent::Hide && m_screen->isHidden()) dismiss();
    if (watched == m_host) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Move)
            place();
        else if (event->type() == QEvent::Hide && m_host->isWindow())
            moveOn();
    }
    return QFrame::eventFilter(watched, event);
}

void SnackBar::moveOn()
{
    // The dialog it was shown over has closed (a save that closes its editor reports on
    // the way out): the notice goes on over the window now in front.
    if (!m_host || m_host->isVisible() || property("dismissed").toBool()) return;
    // A refusal speaks of what was typed in the window that closed: no news for the next one.
    if (m_refusal) {
        dismiss();
        return;
    }
    QWidget *next = hostFor(m_host->parentWidget());
    if (!next || next == m_host) return;
    m_host->removeEventFilter(this);
    if (SnackBar *other = current(next)) other->dismiss();
    m_host = next;
    setParent(next);
    next->installEventFilter(this);
    place();
    QFrame::show();
    raise();
}

void SnackBar::place()
{
    if (!m_host) return;
    // Within the part of the host that is on its screen, so that a dialog taller than the
    // screen still shows the whole notice.
    QRect area = m_host->rect();
    if (QScreen *screen = m_host->screen()) {
        const QRect available = screen->availableGeometry();
        const QRect onScreen = QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size()).intersected(available);
        if (!onScreen.isEmpty()) area = QRect(m_host->mapFromGlobal(onScreen.topLeft()), onScreen.size());
    }
    const int width = qMin(area.width() - 32, 640);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    int bottom = area.bottom() + 1 - 24;
    if (auto *dialog = qobject_cast<AppDialog *>(m_host)) bottom = qMin(bottom, dialog->actionsTop() - 8);
    const int x = area.left() + (area.width() - this->width()) / 2;
    const int y = bottom - height();
    move(qMax(area.left(), x), qMax(area.top(), y));
}
