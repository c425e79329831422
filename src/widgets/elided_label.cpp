/*
 * Keeps the whole text in m_full and hands QLabel only what fits. A new text, a resize and a font
 * or style change each lead to refresh(), which cuts the text again for the present width.
 */
#include "widgets/elided_label.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    refresh();
    // The size hint follows m_full, so the layout is told even where the shown text stayed the
    // same.
    updateGeometry();
}

// With an average character of 8 px, a text of 500 px asks for 320 and one of 100 px for 101,
// margins added.
QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    // At most a line of a reasonable length: the layout shares out the rest.
    const int width = qMin(metrics.horizontalAdvance(m_full) + 1, 40 * metrics.averageCharWidth());
    return {width + m.left() + m.right(), metrics.height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
            metrics.height() + m.top() + m.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refresh();
}

void ElidedLabel::refresh()
{
    // Only a text that fits is shown whole; the advance is compared rounded up, as drawn.
    const QFontMetrics metrics(font());
    const int room = contentsRect().width();
    const QString shown =
        metrics.horizontalAdvance(m_full) < room ? m_full : metrics.elidedText(m_full, Qt::ElideRight, room);
    if (shown != QLabel::text()) QLabel::setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}
