#pragma once
// The one-button alert: a title (optionally with an icon), a message and one button that
// closes it, such as "تنبيه" / "حسنا".
#include "widgets/app_dialog.h"

class AlertDialog : public AppDialog
{
    Q_OBJECT
public:
    AlertDialog(QWidget *context, const QString &title, const QString &message, const QString &buttonText,
                const QString &iconName = {}, const QColor &iconColor = {});

    QLabel *messageLabel() const { return m_message; }
    QPushButton *button() const { return m_button; }

    // Opens the alert and returns it at once.
    static AlertDialog *open(QWidget *context, const QString &title, const QString &message, const QString &buttonText,
                             const QString &iconName = {}, const QColor &iconColor = {});
    // Opens the alert and completes when it has closed.
    static QCoro::Task<void> show(QWidget *context, const QString &title, const QString &message,
                                  const QString &buttonText, const QString &iconName = {},
                                  const QColor &iconColor = {});

private:
    QLabel *m_message;
    QPushButton *m_button;
};
