/*
 * Builds a wrapping label coloured through its own style sheet.
 */
#include "widgets/kit/coloured_label.h"

#include "widgets/theme.h"

#include <QLabel>

namespace ColouredLabel {

QLabel *create(const QString &text, const QColor &colour, int pixelSize, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(Theme::font(pixelSize, bold));
    // name() gives #rrggbb, so an alpha value is dropped.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name()));
    l->setWordWrap(true);
    return l;
}

} // namespace ColouredLabel
