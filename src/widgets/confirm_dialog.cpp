#include "widgets/confirm_dialog.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &confirmText,
                             const QString &cancelText, bool destructive)
    : ConfirmDialog(context, title, message, confirmText, cancelText, destructive ? Tone::Destructive : Tone::Plain)
{}

ConfirmDialog::ConfirmDialog(QWidget *context, const QString &title, const QString &message, const QString &confirmText,
                             const QString &cancelText, Tone tone)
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
    QString kind;
    if (tone == Tone::Destructive) kind = QStringLiteral("danger");
    if (tone == Tone::Caution) {
        kind = QStringLiteral("deepOrange");
        titleLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::deepOrange.name()));
    }
    m_confirm = addAction(confirmText, kind);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *context, const QString &title, const QString &message,
                                     const QString &confirmText, const QString &cancelText, bool destructive)
{
    return ask(context, title, message, confirmText, cancelText, destructive ? Tone::Destructive : Tone::Plain);
}

QCoro::Task<bool> ConfirmDialog::ask(QWidget *context, const QString &title, const QString &message,
                                     const QString &confirmText, const QString &cancelText, Tone tone)
{
    auto *dialog = new ConfirmDialog(context, title, message, confirmText, cancelText, tone);
    const int result = co_await openAndWait(dialog);
    co_return result == QDialog::Accepted;
}
