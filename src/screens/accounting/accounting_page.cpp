/*
 * Shared building blocks for the accounting screens: leaving a screen, a white card, a scrolling
 * page that centres it, and the labels, rows and warning panel that go inside. The functions keep
 * no state; they return widgets that Qt's parent tree owns once the caller has placed them. The
 * warning panel is put together from the label and row helpers, so a change to those shows there
 * too.
 */
#include "screens/accounting/accounting_page.h"

#include "app/navigator.h"
#include "app/theme.h"
#include "widgets/kit/back_button.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace AccountingUi {

// Pops only while the screen is the current one, so a repeated call or one from a covered screen
// does not take away a different page.
void close(QWidget *screen)
{
    if (Navigator *nav = Navigator::of(screen); nav && nav->current() == screen)
        nav->pop();
}

void useBackButton(ScreenFrame *frame)
{
    // The action keeps a plain pointer to the frame, so it must not run after the frame is
    // destroyed.
    BackButton::replaceMenuButton(
        frame, [frame] { close(frame); }, BackButton::Escape::GoesBack);
}

// Returns an empty card whose vertical layout is already installed; callers add their content
// through layout().
QFrame *card(QWidget *parent, int maxWidth)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("AccountingCard"));
    frame->setStyleSheet(QStringLiteral("#AccountingCard { background: white; border-radius: 12px; }"));
    frame->setMaximumWidth(maxWidth);
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    // fromRgba keeps the alpha of 60; building a QColor directly from the packed value would make
    // the shadow opaque.
    shadow->setColor(QColor::fromRgba(Palette::withAlpha(Palette::black, 60)));
    frame->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    return frame;
}

// Takes the card over: the layout reparents it to the inner widget, which the scroll area owns.
// The scroll area itself has no parent yet, so the caller must place it.
QWidget *scrollingPage(QFrame *card)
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
    // The card's stretch of 100 against 1 on each side gives it nearly the full width until it
    // reaches its maximum; what is left is then split evenly. With a maximum of 600 in a row of
    // 968, about 184 remain on each side. The top alignment keeps a short card from being
    // stretched downwards.
    layout->addWidget(card, 100, Qt::AlignTop);
    layout->addStretch(1);
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QLabel *label(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(Theme::font(pixelSize, bold));
    // name() writes #RRGGBB without alpha, so a translucent colour is drawn opaque.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    l->setWordWrap(true);
    return l;
}

QWidget *detailRow(const QString &caption, const QString &value, const QColor &valueColour)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    QLabel *left = label(caption, Theme::onSurface, 14);
    // Wrapping, which label() turns on, is switched off so that caption and value stay on one line
    // each, with the stretch pushing them to opposite ends.
    left->setWordWrap(false);
    QLabel *right = label(value, valueColour, 15, true);
    right->setWordWrap(false);
    right->setObjectName(QStringLiteral("DetailValue"));
    layout->addWidget(left);
    layout->addStretch(1);
    layout->addWidget(right);
    return row;
}

// Only lays out the texts it is given; the caller works out the amount, the side and the
// suggestion beforehand.
QFrame *imbalanceCard(const ImbalanceTexts &texts)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("ImbalanceCard"));
    frame->setStyleSheet(QStringLiteral("#ImbalanceCard { background: %1; border: 2px solid %2; "
                                        "border-radius: 10px; }")
                             .arg(Palette::css(Palette::errorLight), Palette::css(Palette::errorDark)));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(Theme::iconPixmap(QStringLiteral("triangle-alert"), Theme::errorDark, 28));
    titleRow->addWidget(icon);
    QLabel *title = label(texts.title, Theme::errorDark, 17, true);
    title->setObjectName(QStringLiteral("ImbalanceTitle"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addWidget(label(texts.explanation, Theme::onSurface, 14));
    QWidget *amount = detailRow(texts.amountLabel, texts.amount, Theme::errorDark);
    // Names the whole row. Both rows hold a child called DetailValue, so a value has to be looked
    // up within its own row.
    amount->setObjectName(QStringLiteral("ImbalanceAmount"));
    layout->addWidget(amount);
    QWidget *side = detailRow(QStringLiteral("جهة العجز:"), texts.side, QColor(Palette::darkText));
    side->setObjectName(QStringLiteral("ImbalanceSide"));
    layout->addWidget(side);
    layout->addWidget(label(QStringLiteral("💡 التعديل المقترح للتوازن:"), indigo, 15, true));
    QLabel *suggestion = label(texts.suggestion, Theme::onSurface, 14);
    suggestion->setObjectName(QStringLiteral("ImbalanceSuggestion"));
    // This replaces the style sheet set by label(), so the text colour has to be given again.
    suggestion->setStyleSheet(QStringLiteral("background: white; border: 1px solid %1; border-radius: 6px; "
                                             "padding: 10px; color: %2;")
                                  .arg(Palette::css(Palette::border), Palette::css(Palette::text)));
    layout->addWidget(suggestion);
    return frame;
}

} // namespace AccountingUi
