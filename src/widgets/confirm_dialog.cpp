#include "widgets/confirm_dialog.h"

#include "widgets/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The question's width: from its least to its most, the narrowest at which the label needs no
// more height than at the most. Its lines then run about evenly, and no paragraph ends on a
// word left alone (the merge question's "2؟" stood by itself under a 320-px question). Asked
// of the label itself, which breaks its lines as it measures them (its padding and indent
// taken off, in its own font).
int evenWidth(const QLabel *label, int least, int most)
{
    const int fewest = label->heightForWidth(most);
    if (label->heightForWidth(least) <= fewest) return least;
    while (most - least > 1) {
        const int middle = (least + most) / 2;
        if (label->heightForWidth(middle) <= fewest)
            most = middle;
        else
            least = middle;
    }
    return most;
}
} // namespace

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
    // Measured once the style has given it its font and padding; held at that width, as the
    // label's own guess at a good shape would widen or narrow it again.
    ensurePolished();
    m_message->setFixedWidth(evenWidth(m_message, 320, 520));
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
