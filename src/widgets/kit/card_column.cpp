/*
 * Builds the frame of a settings page out of plain widgets and layouts. The scrolling column and
 * the card each return the outer widget and hand the layout to fill back through a reference,
 * overwriting whatever pointer the caller passed in. Parents own what is built inside them.
 */
#include "widgets/kit/card_column.h"

#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace CardColumn {

QScrollArea *scrollingColumn(QWidget *parent, QVBoxLayout *&column)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    page->setProperty("role", "page");
    page->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(16, 16, 16, 16);
    auto *holder = new QWidget(page);
    // The width cap works with the stretches 1, 100 and 1 below. In a page 1000 wide, 968 remain
    // inside the margins, the holder stops at 700 and the two sides share the rest, about 134
    // each; in a narrow page the holder takes nearly everything.
    holder->setMaximumWidth(700);
    column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    row->addStretch(1);
    row->addWidget(holder, 100);
    row->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

QFrame *card(const QString &heading, const QString &note_, QVBoxLayout *&content, const QString &iconName,
             const QColor &headingColor)
{
    // Made without a parent, so the caller owns the card until it is put into a layout or given a
    // parent.
    auto *frame = new QFrame;
    frame->setProperty("role", "card");
    frame->setAttribute(Qt::WA_StyledBackground);
    content = new QVBoxLayout(frame);
    content->setContentsMargins(20, 18, 20, 18);
    content->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    // Without a valid colour the heading and the icon fall back to two different theme colours.
    const QColor colour = headingColor.isValid() ? headingColor : Theme::titleText;
    if (!iconName.isEmpty()) {
        auto *icon = new QLabel(frame);
        icon->setPixmap(Theme::iconPixmap(iconName, headingColor.isValid() ? headingColor : Theme::deepOrange, 22));
        top->addWidget(icon);
    }
    auto *title = new QLabel(heading, frame);
    title->setObjectName(QStringLiteral("CardHeading"));
    title->setFont(Theme::font(17, true));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    title->setWordWrap(true);
    top->addWidget(title, 1);
    content->addLayout(top);
    // The parameter's trailing underscore keeps the function note() visible here.
    if (!note_.isEmpty()) content->addWidget(note(note_, frame));
    return frame;
}

QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", "muted");
    label->setWordWrap(true);
    return label;
}

} // namespace CardColumn
