/*
 * Builds a framed warning card from texts that arrive ready made; it calculates and compares
 * nothing itself. create() stacks the title, explanation, two detail rows and the suggestion from
 * top to bottom, with detailRow() making each caption and value pair. The parts are made without a
 * parent and become the frame's children through its layout. The frame itself is returned without
 * a parent, so the caller has to place it in a layout or own it.
 */
#include "widgets/kit/imbalance_card.h"

#include "widgets/kit/coloured_label.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ImbalanceCard {

namespace {

// A caption at the start and a value at the end of the line.
QWidget *detailRow(const QString &caption, const QString &value, const QColor &valueColour)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    // `left` means the start of the line: under a right to left layout it stands on the right.
    QLabel *left = ColouredLabel::create(caption, Theme::onSurface, 14);
    left->setWordWrap(false);
    QLabel *right = ColouredLabel::create(value, valueColour, 15, true);
    right->setWordWrap(false);
    right->setObjectName(QStringLiteral("DetailValue"));
    layout->addWidget(left);
    // The stretch takes the spare width and pushes the value to the far end.
    layout->addStretch(1);
    layout->addWidget(right);
    return row;
}

} // namespace

QFrame *create(const Texts &texts)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("ImbalanceCard"));
    // The #ImbalanceCard selector ties the border to this frame. Without it the labels and the
    // divider inside would inherit the rule and draw borders of their own. The selector must match
    // the object name set above.
    frame->setStyleSheet(QStringLiteral("#ImbalanceCard { background: %1; border: 2px solid %2; "
                                        "border-radius: 10px; }")
                             .arg(Palette::css(Palette::errorLight), Palette::css(Palette::errorDark)));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(Theme::iconPixmap(QStringLiteral("triangle-alert"), Theme::errorDark, 28));
    titleRow->addWidget(icon);
    QLabel *title = ColouredLabel::create(texts.title, Theme::errorDark, 17, true);
    title->setObjectName(QStringLiteral("ImbalanceTitle"));
    titleRow->addWidget(title, 1);
    // Until this call the title row has no parent widget; adding it here makes the icon and title
    // children of the frame.
    layout->addLayout(titleRow);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addWidget(ColouredLabel::create(texts.explanation, Theme::onSurface, 14));
    QWidget *amount = detailRow(texts.amountLabel, texts.amount, Theme::errorDark);
    // Both detail rows hold a value named "DetailValue", so the row's own name tells them apart:
    // find the row first, then the value inside it.
    amount->setObjectName(QStringLiteral("ImbalanceAmount"));
    layout->addWidget(amount);
    QWidget *side = detailRow(QStringLiteral("جهة العجز:"), texts.side, QColor(Palette::darkText));
    side->setObjectName(QStringLiteral("ImbalanceSide"));
    layout->addWidget(side);
    layout->addWidget(ColouredLabel::create(QStringLiteral("💡 التعديل المقترح للتوازن:"), Theme::primary, 15, true));
    QLabel *suggestion = ColouredLabel::create(texts.suggestion, Theme::onSurface, 14);
    suggestion->setObjectName(QStringLiteral("ImbalanceSuggestion"));
    // A widget's new style sheet replaces its earlier one, so this one carries the text colour
    // along with the box.
    suggestion->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1; border-radius: 6px; "
                                             "padding: 10px; color: %2;")
                                  .arg(Palette::css(Palette::border), Palette::css(Palette::text)));
    layout->addWidget(suggestion);
    return frame;
}

} // namespace ImbalanceCard
