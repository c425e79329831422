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
// once when it closes. After the first show, a window placed by `firstGeometry` is shrunk
// if its frame (known only then) makes it overflow the screen.
class Tracker : public QObject
{
public:
    Tracker(QWidget *window, bool fitFrame)
        : QObject(window), m_window(window), m_fitFrame(fitFrame), m_placed(window->size())
    {
        m_save.setSingleShot(true);
        m_save.setInterval(500);
        connect(&m_save, &QTimer::timeout, this, [this] { remember(m_window); });
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (m_fitFrame) {
                m_fitFrame = false;
                QTimer::singleShot(0, this, [this] { fitFrame(); });
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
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
    void fitFrame()
    {
        QScreen *screen = m_window->screen();
        // Only the first size is corrected, not one the user or the program chose since.
        if (!screen || m_window->size() != m_placed || m_window->isMaximized() || m_window->isFullScreen()) return;
        const QRect available = screen->availableGeometry();
        const QRect frame = m_window->frameGeometry();
        if (available.contains(frame)) return;
        const QSize decoration = frame.size() - m_window->size();
        const QRect outer = firstGeometry(available, frame.size());
        m_window->resize(outer.size() - decoration);
        m_window->move(outer.topLeft()); // move() places the frame
        m_placed = m_window->size();
    }

    QWidget *m_window;
    bool m_fitFrame;
    QSize m_placed;
    QTimer m_save;
};
}

bool fits(const QRect &geometry, const QRect &available)
{
    return geometry.width() <= available.width() && geometry.height() <= available.height();
}

QRect firstGeometry(const QRect &available, QSize preferred)
{
    const QSize size = preferred.boundedTo(available.size());
    QRect result(QPoint(0, 0), size);
    result.moveCenter(available.center());
    // An odd surplus would put the centre half a pixel off: keep the window inside.
    result.moveTopLeft({qMax(available.left(), result.left()), qMax(available.top(), result.top())});
    return result;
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
    new Tracker(window, !restored);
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
