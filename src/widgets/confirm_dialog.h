#pragma once
// The confirmation dialog: a title, a question and two actions, "إلغاء" (or another
// cancel text) and the confirming action, in red for destructive ones.
#include "widgets/app_dialog.h"

class ConfirmDialog : public AppDialog
{
    Q_OBJECT
public:
    // How the dialog looks: a red confirming action for what destroys; an orange title and
    // an orange filled confirming action for a caution (a book already among the lines);
    // plain otherwise.
    enum class Tone { Plain, Destructive, Caution };

    ConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &confirmText,
                  const QString &cancelText = QStringLiteral("إلغاء"), bool destructive = true);
    ConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &confirmText,
                  const QString &cancelText, Tone tone);

    QLabel *messageLabel() const { return m_message; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Opens the dialog and completes with true when the user confirmed; cancel, Escape or
    // closing the window give false.
    static QCoro::Task<bool> ask(QWidget *context, const QString &title, const QString &message,
                                 const QString &confirmText, const QString &cancelText = QStringLiteral("إلغاء"),
                                 bool destructive = true);
    static QCoro::Task<bool> ask(QWidget *context, const QString &title, const QString &message,
                                 const QString &confirmText, const QString &cancelText, Tone tone);

private:
    QLabel *m_message;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
