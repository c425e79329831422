/*
 * Builds three captioned figures in a row, to be filled with text later. footerFigure() makes a
 * column and returns only its value label, so show() can rewrite the figures without touching the
 * captions. The struct holds plain pointers to widgets owned by their Qt parents, and show() needs
 * one that add() has filled.
 */
#include "widgets/kit/balance_footer.h"

#include "domain/palette.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel *footerFigure(QHBoxLayout *layout, const QString &caption, const QString &colour, bool main, QWidget *parent)
{
    auto *item = new QWidget(parent);
    auto *column = new QVBoxLayout(item);
    auto *title = new QLabel(caption, item);
    title->setAlignment(Qt::AlignCenter);
    title->setProperty("role", "onDark");
    auto *value = new QLabel(item);
    value->setAlignment(Qt::AlignCenter);
    value->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    QFont font = Theme::scaled(value->font(), main ? 1.6 : 1.25);
    font.setBold(true);
    value->setFont(font);
    if (main) {
        title->setFont(Theme::scaled(title->font(), 1.2));
    }
    column->addWidget(title);
    column->addWidget(value);
    // The same stretch for each figure shares the row's spare width out alike.
    layout->addWidget(item, 1);
    return value;
}
} // namespace

BalanceFooter BalanceFooter::add(QHBoxLayout *layout, const QString &inCaption, const QString &outCaption,
                                 QWidget *parent)
{
    BalanceFooter f;
    f.in = footerFigure(layout, inCaption, Palette::css(Palette::green600), false, parent);
    f.out = footerFigure(layout, outCaption, Palette::css(Palette::red600), false, parent);
    f.balance = footerFigure(layout, QStringLiteral("الرصيد الحالي"), Palette::css(Palette::blue400), true, parent);
    // Goes from the label to its column and on to the widget that holds it. Read after the figures
    // were added, because addWidget() moves an item to the layout's own widget when that is not
    // `parent`.
    f.footer = f.in->parentWidget()->parentWidget();
    return f;
}

void BalanceFooter::show(const QStringList &inLines, const QStringList &outLines, const QStringList &balanceLines,
                         bool visible) const
{
    in->setText(inLines.join(QLatin1Char('\n')));
    out->setText(outLines.join(QLatin1Char('\n')));
    balance->setText(balanceLines.join(QLatin1Char('\n')));
    footer->setVisible(visible);
}
