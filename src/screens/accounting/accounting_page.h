#pragma once
// What the accounting screens opened from the accounting home share: the back arrow in
// place of the menu button (Escape does the same), and small widgets of their cards.
#include "widgets/kit/list_screen.h"
#include "widgets/screen_frame.h"

#include "domain/palette.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace AccountingUi {

// Turns the frame's menu button into the back arrow "رجوع" that closes the screen, and
// lets Escape do the same.
void useBackButton(ScreenFrame *frame);
// Closes the screen (takes it off the navigation stack).
void close(QWidget *screen);

// A white card with rounded corners, as wide as `maxWidth` at most, centred on the page.
QFrame *card(QWidget *parent, int maxWidth);
// The card centred at the top of a page that scrolls.
QWidget *scrollingPage(QFrame *card);
// A label in the given colour, size and weight.
QLabel *label(const QString &text, const QColor &colour, int pixelSize, bool bold = false, QWidget *parent = nullptr);
// A label at the start and a value at the end of the line (the imbalance cards).
QWidget *detailRow(const QString &label, const QString &value, const QColor &valueColour);
// The explanation card shown when two totals disagree.
struct ImbalanceTexts
{
    QString title;
    QString explanation;
    QString amountLabel;
    QString amount;
    QString side;
    QString suggestion;
};
QFrame *imbalanceCard(const ImbalanceTexts &texts);

// Colours of the accounting screens.
inline const QColor debitGreen{Palette::success};
inline const QColor creditRed{Palette::error};
inline const QColor indigo{Palette::primary};
inline const QColor darkNavy{Palette::navy};

} // namespace AccountingUi
