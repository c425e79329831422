#pragma once
// How legible a mark drawn in a cell is (a badge, a chip, the coloured line under a cell's
// text), read from the pixels of a picture of it.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace TestSupport {

// The contrast of two colours as the web's accessibility guidelines define it (1 to 21).
inline double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The colour most pixels of `area` have.
inline QColor dominantColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return QColor::fromRgb(best);
}

// The highest contrast between what a mark draws and its own background (its patch, or the
// row's colour when it has none), looked for in `region` of `image` on a row of colour `row`:
// 1 when nothing there differs from the row. Read inside the mark's rounded ends and edges,
// which blend into the row.
inline double markContrast(const QImage &image, const QRect &region, const QColor &row)
{
    QRect drawn;
    const QRect within = region & image.rect();
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (contrast(QColor::fromRgb(image.pixel(x, y)), row) > 1.1) drawn |= QRect(x, y, 1, 1);
    if (drawn.isEmpty()) return 1;
    const int dx = std::min(drawn.height() / 2, drawn.width() / 4), dy = std::min(3, drawn.height() / 4);
    const QRect inside = drawn.adjusted(dx, dy, -dx, -dy);
    if (inside.isEmpty()) return 1;
    const QColor ground = dominantColour(image, inside);
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(QColor::fromRgb(image.pixel(x, y)), ground));
    return best;
}

} // namespace TestSupport
