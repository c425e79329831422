#include "widgets/snack_bar.h"

#include "app/theme.h"
#include "domain/money.h"
#include "widgets/app_dialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {
// The window the user is working in: the active modal dialog while one is open (a notice
// drawn on the window behind it would go unseen), else the window of `context`.
QWidget *hostFor(QWidget *context)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    return context ? context->window() : nullptr;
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
    if (durationMs > 0) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &SnackBar::dismiss);
        m_timer->start(durationMs);
    }
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, Kind kind, int durationMs)
{
    QWidget *host = hostFor(context);
    if (!host)
        return nullptr;
    if (SnackBar *old = current(host))
        old->dismiss();
    auto *bar = new SnackBar(host, text, kind, durationMs);
    bar->place();
    bar->QFrame::show();
    bar->raise();
    return bar;
}

SnackBar *SnackBar::success(QWidget *context, const QString &text, int durationMs)
{
    return show(context, text, Kind::Success, durationMs);
}

SnackBar *SnackBar::error(QWidget *context, const QString &text, int durationMs)
{
    return show(context, text, Kind::Error, durationMs);
}

SnackBar *SnackBar::showWithAction(QWidget *context, const QString &text, const QString &actionText,
                                   std::function<void()> action, Kind kind)
{
    SnackBar *bar = show(context, text, kind, 0);
    if (!bar)
        return nullptr;
    auto *layout = static_cast<QHBoxLayout *>(bar->layout());
    bar->m_action = new QPushButton(actionText, bar);
    layout->addWidget(bar->m_action);
    bar->m_close = new QPushButton(bar);
    bar->m_close->setIcon(Theme::icon(QStringLiteral("x"), Theme::white, 18));
    bar->m_close->setToolTip(QStringLiteral("إغلاق"));
    layout->addWidget(bar->m_close);
    connect(bar->m_action, &QPushButton::clicked, bar, [bar, action] {
        bar->dismiss();
        if (action)
            action();
    });
    connect(bar->m_close, &QPushButton::clicked, bar, &SnackBar::dismiss);
    bar->place();
    return bar;
}

SnackBar *SnackBar::fileSaved(QWidget *context, const QString &text, const QString &path, std::function<void()> open)
{
    if (!open)
        open = [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // The mark keeps the path as written in the right-to-left line, its first slash at the left.
    return showWithAction(context, text + QChar(Money::leftToRightMark) + path, QStringLiteral("فتح"), std::move(open));
}

SnackBar *SnackBar::current(QWidget *context)
{
    QWidget *host = hostFor(context);
    if (!host)
        return nullptr;
    const auto bars = host->findChildren<SnackBar *>(Qt::FindDirectChildrenOnly);
    for (SnackBar *bar : bars) {
        if (!bar->property("dismissed").toBool())
            return bar;
    }
    return nullptr;
}

QString SnackBar::text() const
{
    return m_label->text();
}

void SnackBar::dismiss()
{
    if (property("dismissed").toBool())
        return;
    setProperty("dismissed", true);
    hide();
    deleteLater();
}

bool SnackBar::eventFilter(QObject *watched, QEvent *event)
{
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
    if (!m_host || m_host->isVisible() || property("dismissed").toBool())
        return;
    QWidget *next = hostFor(m_host->parentWidget());
    if (!next || next == m_host)
        return;
    m_host->removeEventFilter(this);
    if (SnackBar *other = current(next))
        other->dismiss();
    m_host = next;
    setParent(next);
    next->installEventFilter(this);
    place();
    QFrame::show();
    raise();
}

void SnackBar::place()
{
    if (!m_host)
        return;
    // Within the part of the host that is on its screen, so that a dialog taller than the
    // screen still shows the whole notice.
    QRect area = m_host->rect();
    if (QScreen *screen = m_host->screen()) {
        const QRect available = screen->availableGeometry();
        const QRect onScreen = QRect(m_host->mapToGlobal(QPoint(0, 0)), m_host->size()).intersected(available);
        if (!onScreen.isEmpty())
            area = QRect(m_host->mapFromGlobal(onScreen.topLeft()), onScreen.size());
    }
    const int width = qMin(area.width() - 32, 640);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    int bottom = area.bottom() + 1 - 24;
    if (auto *dialog = qobject_cast<AppDialog *>(m_host))
        bottom = qMin(bottom, dialog->actionsTop() - 8);
    const int x = area.left() + (area.width() - this->width()) / 2;
    const int y = bottom - height();
    move(qMax(area.left(), x), qMax(area.top(), y));
}
