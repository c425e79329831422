#include "widgets/snack_bar.h"

#include "app/theme.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// The main window below `context`: notices sit at the bottom of the application window,
// also when they are raised from a dialog.
QWidget *hostFor(QWidget *context)
{
    QWidget *window = context ? context->window() : nullptr;
    while (window && qobject_cast<QDialog *>(window) && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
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
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        place();
    return QFrame::eventFilter(watched, event);
}

void SnackBar::place()
{
    if (!m_host)
        return;
    const int width = qMin(m_host->width() - 32, 640);
    setFixedWidth(qMax(width, 200));
    adjustSize();
    const int x = (m_host->width() - this->width()) / 2;
    const int y = m_host->height() - height() - 24;
    move(qMax(0, x), qMax(0, y));
}
