#pragma once
// The white card of the report and form screens (trial balance, final reports, journal
// entry, ...): rounded corners, a soft shadow, a vertical layout, centred at the top of a
// page that scrolls.
#include <QFrame>

class QWidget;

namespace WhiteCard {

// A card at most `maxWidth` wide; its layout is a QVBoxLayout.
QFrame *create(QWidget *parent, int maxWidth);
// A page that scrolls, with `card` centred across it at its top.
QWidget *inScrollingPage(QFrame *card);

} // namespace WhiteCard
