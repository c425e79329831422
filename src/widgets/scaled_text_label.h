#pragma once
// A one-line text drawn centred, scaled down to fit the width when too long and never
// scaled up.
#include <QWidget>

class ScaledTextLabel : public QWidget
{
    Q_OBJECT
public:
    ScaledTextLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    // The factor the text is drawn with at the current width (at most 1).
    qreal scale() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
};
