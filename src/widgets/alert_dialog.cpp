/*
 * Fills an AppDialog with a wrapped message and one button wired to accept. The two static
 * functions create it on the heap, since AppDialog sets it to delete itself on close; they differ
 * only in whether the caller waits.
 */
#include "widgets/alert_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AlertDialog::AlertDialog(QWidget *context, const QString &title, const QString &message, const QString &buttonText,
                         const QString &iconName, const QColor &iconColor)
    : AppDialog(context, true)
{
    setObjectName(QStringLiteral("AlertDialog"));
    setHeading(title, iconName, iconColor);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("DialogText"));
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(320);
    contentLayout()->addWidget(m_message);
    m_button = addAction(buttonText);
    connect(m_button, &QPushButton::clicked, this, &QDialog::accept);
}

AlertDialog *AlertDialog::open(QWidget *context, const QString &title, const QString &message,
                               const QString &buttonText, const QString &iconName, const QColor &iconColor)
{
    auto *dialog = new AlertDialog(context, title, message, buttonText, iconName, iconColor);
    // The qualified name is needed because the static open of this class hides QDialog::open.
    dialog->QDialog::open();
    return dialog;
}

QCoro::Task<void> AlertDialog::show(QWidget *context, const QString &title, const QString &message,
                                    const QString &buttonText, const QString &iconName, const QColor &iconColor)
{
    auto *dialog = new AlertDialog(context, title, message, buttonText, iconName, iconColor);
    // The result is dropped, and the dialog must not be used after this wait.
    co_await openAndWait(dialog);
}
