#pragma once
// The one "please wait" card: a dialog the user cannot dismiss, with a spinner and a line of
// text, over `context` while long work runs. close() is safe on a card already gone.
#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>

class AppDialog;
class QWidget;

namespace ProgressCard {

struct Look
{
    QString objectName = QStringLiteral("ProgressDialog"); // what tests find it by
    QColor spinner{}; // none: the spinner's own colour
    int spinnerSize = 0; // 0: the spinner's own size
};

// Opens the card at once (text may be empty: the spinner alone).
QPointer<AppDialog> open(QWidget *context, const QString &text, const Look &look = {});
void close(const QPointer<AppDialog> &card);
// A card that stands while an action is busy, for ActionRunner's `busy`: opened on true,
// closed on false.
std::function<void(bool)> whileBusy(QWidget *context, const QString &text, const Look &look = {});

} // namespace ProgressCard
