/*
 * Builds a card and, separately, a scrolling page to hold it; callers fill the card through the
 * layout that create() installs.
 */
#include "widgets/kit/white_card.h"

#include "domain/palette.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace WhiteCard {

QFrame *create(QWidget *parent, int maxWidth)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("AccountingCard"));
    // The selector names the card, so widgets placed inside it do not take on the white background
    // and round corners.
    frame->setStyleSheet(QStringLiteral("#AccountingCard { background: white; border-radius: 12px; }"));
    frame->setMaximumWidth(maxWidth);
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor::fromRgba(Palette::withAlpha(Palette::black, 60)));
    frame->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    return frame;
}

QWidget *inScrollingPage(QFrame *card)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *inner = new QWidget;
    inner->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(inner);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addStretch(1);
    // The card gets 100 of 102 parts of the width until it reaches its maximum; the two stretches
    // then share the rest. With 1000 to fill and a maximum of 600, about 200 stays free on each
    // side.
    layout->addWidget(card, 100, Qt::AlignTop);
    layout->addStretch(1);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace WhiteCard
