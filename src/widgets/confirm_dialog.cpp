#include "widgets/confirm_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &confirmText,
                             const QString &cancelText, bool destructive)
    : AppDialog(context, true)
{
    setObjectName(QStringLiteral("ConfirmDialog"));
    setHeading(title);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("DialogText"));
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(320);
    contentLayout()->addWidget(m_message);
    m_cancel = addAction(cancelText);
    m_confirm = addAction(confirmText, destructive ? QStringLiteral("danger") : QString());
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *context, const QString &title, const QString &message,
                                     const QString &confirmText, const QString &cancelText, bool destructive)
{
    auto *dialog = new ConfirmDialog(context, title, message, confirmText, cancelText, destructive);
    const int result = co_await openAndWait(dialog);
    co_return result == QDialog::Accepted;
}
