/*
 * Opens a spinner card over a widget and hands it back as a guarded pointer, which turns null once
 * the closed card deletes itself, so that close can be called again without harm.
 */
#include "widgets/kit/progress_card.h"

#include "widgets/app_dialog.h"
#include "widgets/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ProgressCard {

QPointer<AppDialog> open(QWidget *context, const QString &text, const Look &look)
{
    auto *card = new AppDialog(context, false);
    card->setObjectName(look.objectName);
    card->setAttribute(Qt::WA_DeleteOnClose);
    auto *row = new QHBoxLayout;
    row->addWidget(new Spinner(card, look.spinnerSize > 0 ? look.spinnerSize : 36, look.spinner));
    if (!text.isEmpty()) row->addWidget(new QLabel(text, card), 1);
    card->contentLayout()->addLayout(row);
    card->open();
    return card;
}

void close(const QPointer<AppDialog> &card)
{
    if (card) card->done(QDialog::Accepted);
}

std::function<void(bool)> whileBusy(QWidget *context, const QString &text, const Look &look)
{
    // The returned function may be copied, so the slot for the card is shared: whichever copy
    // hears false closes the card that true opened.
    auto card = std::make_shared<QPointer<AppDialog>>();
    return [guard = QPointer<QWidget>(context), text, look, card](bool busy) {
        if (!busy)
            close(*card);
        else if (guard)
            *card = open(guard, text, look);
    };
}

} // namespace ProgressCard
