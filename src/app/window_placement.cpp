#include "app/window_placement.h"

#include "platform/preferences.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace WindowPlacement {

namespace {
// Follows the window: writes its place a moment after it stops moving or resizing, and at
// once when it closes. After the first show, once the window manager has put its frame
// round the window (known only some time after the show), a window whose frame runs past
// the screen's available area (a title bar above the screen's top) is fitted into it.
class Tracker : public QObject
{
public:
    explicit Tracker(QWidget *window) : QObject(window), m_window(window)
    {
        m_save.setSingleShot(true);
        m_save.setInterval(500);
        connect(&m_save, &QTimer::timeout, this, [this] { remember(m_window); });
        m_frameWait.setInterval(50);
        connect(&m_frameWait, &QTimer::timeout, this, [this] {
            // Without a window manager there is never a frame.
            if (!fitFrame() && ++m_waited >= frameWaits) m_frameWait.stop();
        });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!m_shown) {
                m_shown = true;
                m_frameWait.start();
                QTimer::singleShot(0, this, [this] {
                    if (m_frameWait.isActive()) fitFrame();
                });
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            if (m_frameWait.isActive()) fitFrame();
            if (m_window->isVisible()) m_save.start();
            break;
        case QEvent::Close:
            m_save.stop();
            remember(m_window);
            break;
        default: break;
        }
        return false;
    }

private:
    // False while the window has no frame yet; once it has, fits it (if needed) and stops
    // watching.
    bool fitFrame()
    {
        const QRect frame = m_window->frameGeometry();
        const QRect client = m_window->geometry();
        if (frame == client) return false;
        m_frameWait.stop();
        QScreen *screen = m_window->screen();
        if (!screen || m_window->isMaximized() || m_window->isFullScreen()) return true;
        const QRect available = screen->availableGeometry();
        if (available.contains(frame)) return true;
        const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                               frame.bottom() - client.bottom());
        m_window->setGeometry(firstGeometry(available, client.size(), margins));
        return true;
    }

    // How many times (50 ms apart) the frame is looked for after the first show.
    static constexpr int frameWaits = 60;

    QWidget *m_window;
    bool m_shown = false;
    int m_waited = 0;
    QTimer m_save;
    QTimer m_frameWait;
};
}

bool fits(const QRect &geometry, const QRect &available)
{
    return geometry.width() <= available.width() && geometry.height() <= available.height();
}

QRect firstGeometry(const QRect &available, QSize preferred, const QMargins &frame)
{
    const QSize decoration(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize outer = (preferred + decoration).boundedTo(available.size());
    QRect result(QPoint(0, 0), outer);
    result.moveCenter(available.center());
    // An odd surplus would put the centre half a pixel off: keep the window inside.
    result.moveTopLeft({qMax(available.left(), result.left()), qMax(available.top(), result.top())});
    return result.marginsRemoved(frame);
}

void place(QWidget *window)
{
    bool restored = false;
    if (const std::optional<QString> saved = Preferences::instance().getString(geometryKey)) {
        restored = window->restoreGeometry(QByteArray::fromBase64(saved->toLatin1()));
        // A place larger than the screen (a window grown past it and remembered so, or a
        // screen smaller than the last one) would cut off the window's foot.
        if (QScreen *screen = window->screen();
            restored && screen && !fits(window->geometry(), screen->availableGeometry()))
            restored = false;
    }
    if (!restored) {
        QScreen *screen = window->screen();
        const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), preferredSize);
        window->setGeometry(firstGeometry(available));
    }
    new Tracker(window);
}

void remember(QWidget *window)
{
    if (!window) return;
    // A window larger than its screen is not a place to come back to.
    if (QScreen *screen = window->screen(); screen && !window->isMaximized() && !window->isFullScreen()
                                            && !fits(window->frameGeometry(), screen->availableGeometry()))
        return;
    try {
        Preferences::instance().setString(geometryKey, QString::fromLatin1(window->saveGeometry().toBase64()));
    } catch (const std::exception &e) {
        qWarning() << "Remembering the window's place failed:" << e.what();
    }
}

} // namespace WindowPlacement
