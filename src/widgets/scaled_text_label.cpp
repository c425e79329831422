/*
 * Fits the text by scaling the painter, not the font. The factor is worked out from the current
 * width at each paint, so a resize needs no stored state.
 */
#include "widgets/scaled_text_label.h"

#include <QFontMetricsF>
#include <QPainter>

ScaledTextLabel::ScaledTextLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QWidget(parent), m_text(text), m_font(font), m_color(color)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScaledTextLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

qreal ScaledTextLabel::scale() const
{
    const qreal natural = QFontMetricsF(m_font).horizontalAdvance(m_text);
    if (natural <= 0 || natural <= width()) return 1.0;
    return width() / natural;
}

QSize ScaledTextLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSize(qCeil(metrics.horizontalAdvance(m_text)), qCeil(metrics.height()));
}

// A minimum width of 0 lets a layout squeeze the label below its text width, which is when scaling
// applies.
QSize ScaledTextLabel::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void ScaledTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color);
    painter.setFont(m_font);
    const qreal factor = scale();
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(factor, factor);
    // The box is in scaled units: at width 200 and factor 0.5 it runs from -200 to 200, exactly
    // the widget's width.
    const QRectF box(-width() / (2 * factor), -height() / (2 * factor), width() / factor, height() / factor);
    painter.drawText(box, Qt::AlignCenter, m_text);
}
