/*
 * A fixed-size widget that animates itself through its own show, hide and timer events.
 */
#pragma once
// An indeterminate circular progress indicator.
#include <QColor>
#include <QWidget>

class Spinner : public QWidget
{
    Q_OBJECT
public:
    // An invalid colour, the default, falls back to Theme::primary.
    explicit Spinner(QWidget *parent = nullptr, int diameter = 36, const QColor &color = {});
    void setColor(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_diameter;
    QColor m_color;
    int m_angle = 0;
    // Timer id; 0 means not running.
    int m_timer = 0;
};
