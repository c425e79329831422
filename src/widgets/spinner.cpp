/*
 * Draws a three-quarter ring that turns while the widget is shown: each timer tick advances the
 * angle and requests a repaint, and hiding stops the timer.
 */
#include "widgets/spinner.h"

#include "widgets/theme.h"

#include <QPainter>
#include <QTimerEvent>

Spinner::Spinner(QWidget *parent, int diameter, const QColor &color)
    : QWidget(parent), m_diameter(diameter), m_color(color.isValid() ? color : Theme::primary)
{
    setObjectName(QStringLiteral("Spinner"));
    setFixedSize(diameter, diameter);
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(2.0, m_diameter / 9.0);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc counts sixteenths of a degree, counter-clockwise, so the negated angle turns the
    // ring clockwise: 12 degrees gives -192.
    painter.drawArc(r, -m_angle * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    if (!m_timer) m_timer = startTimer(30);
}

void Spinner::hideEvent(QHideEvent *)
{
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void Spinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer) return;
    // 30 ticks of 30 ms make one turn in about 0.9 seconds.
    m_angle = (m_angle + 12) % 360;
    update();
}
