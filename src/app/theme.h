#pragma once
// The look of the whole program: Cairo text, a light Material-style scheme from an indigo
// seed, the style sheet ":/assets/style/app.qss", and line icons coloured at run time.
// Screens take colours from here or from style-sheet roles, never from literals of their own.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QApplication;
class QWidget;

namespace Theme {

// Scheme from the indigo seed.
inline const QColor primary{0x3F, 0x51, 0xB5};        // indigo
inline const QColor onPrimary{0xFF, 0xFF, 0xFF};
inline const QColor pageBackground{0xFA, 0xFA, 0xFA}; // 0xFFFAFAFA
inline const QColor surface{0xFF, 0xFF, 0xFF};
inline const QColor outline{0x76, 0x76, 0x80};
inline const QColor onSurface{0x1B, 0x1B, 0x1F};
inline const QColor onSurfaceMuted{0x75, 0x75, 0x75};

// Colours of the house style that the screens name.
inline const QColor brandOrange{0xEA, 0x58, 0x0C};    // 0xFFEA580C: working app bars, actions
inline const QColor brandOrangeLight{0xF9, 0x73, 0x16}; // 0xFFF97316: drawer header gradient
inline const QColor deepOrange{0xFF, 0x57, 0x22};     // drawer icons, server icon
inline const QColor accentPurple{0x6C, 0x5C, 0xE7};   // 0xFF6C5CE7: login buttons
inline const QColor titleText{0x2D, 0x2D, 0x3A};      // 0xFF2D2D3A
inline const QColor greyPage{0x66, 0x66, 0x66};       // 0xFF666666: working screens, login
inline const QColor statisticsPage{0x80, 0x80, 0x80}; // 0xFF808080
inline const QColor darkBar{0x1E, 0x29, 0x3B};        // 0xFF1E293B: treasury and bank
inline const QColor darkPage{0x0F, 0x17, 0x2A};       // 0xFF0F172A
inline const QColor dashboardBlue{0x1E, 0x3A, 0x8A};  // 0xFF1E3A8A
inline const QColor success{0x2E, 0x7D, 0x32};
inline const QColor successDark{0x1B, 0x5E, 0x20};
inline const QColor successLight{0xE8, 0xF5, 0xE9};
inline const QColor error{0xC6, 0x28, 0x28};
inline const QColor errorDark{0xB7, 0x1C, 0x1C};
inline const QColor errorLight{0xFF, 0xEB, 0xEE};
inline const QColor blue{0x19, 0x76, 0xD2};
inline const QColor white{0xFF, 0xFF, 0xFF};

// Loads the Cairo faces, sets the palette, the default font and the style sheet, the
// right-to-left direction, the Arabic (Egypt) locale and Qt's own Arabic texts. Also,
// once for the whole program: Enter presses the focused button (as Space does).
void apply(QApplication &app);

// The family name of the loaded Cairo face ("Cairo" when loading failed).
QString fontFamily();

// A line icon from ":/assets/icons/<name>.svg" drawn in the given colour. Icons that point
// along the line (log-in, log-out, arrow-left/right, chevron-left/right) are named as for
// left to right and drawn mirrored under right to left, so "arrow-left" is always "back".
QPixmap iconPixmap(const QString &name, const QColor &color, int size = 24);
QIcon icon(const QString &name, const QColor &color, int size = 24);

// A font of the Cairo family with a pixel size and weight.
QFont font(int pixelSize, bool bold = false);
// `font` made `factor` times as large, in the unit it is sized in (the program's fonts are
// sized in pixels, whose point size reads -1).
QFont scaled(QFont font, qreal factor);

// Re-polishes a widget after one of its style-sheet properties changed.
void repolish(QWidget *widget);

} // namespace Theme
