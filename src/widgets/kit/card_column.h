#pragma once
// White cards in one scrolling column, centred and at most 700 pixels wide (the settings
// tabs).
#include <QFrame>
#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace CardColumn {

// A scrolling page whose column `column` receives the cards (a stretch follows them).
QScrollArea *scrollingColumn(QWidget *parent, QVBoxLayout *&column);

// A white card with a heading (and an optional grey note under it); cards add their
// content to the returned layout.
QFrame *card(const QString &heading, const QString &note, QVBoxLayout *&content, const QString &iconName = {},
             const QColor &headingColor = {});

// A grey explanatory text that wraps.
QLabel *note(const QString &text, QWidget *parent = nullptr);

} // namespace CardColumn
