#pragma once
// The look of the whole program: Cairo text, a light Material-style scheme from an indigo
// seed, the style sheet ":/assets/style/app.qss", and line icons coloured at run time.
// Screens take colours from here, from domain/palette.h or from style-sheet roles, never
// from literals of their own.
#include "domain/palette.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QApplication;
class QWidget;

namespace Theme {

// The scheme and the house style as QColors, from the one palette (domain/palette.h).
inline const QColor primary{Palette::primary}; // indigo seed
inline const QColor onPrimary{Palette::white};
inline const QColor pageBackground{Palette::pageBackground};
inline const QColor surface{Palette::white};
inline const QColor outline{Palette::outline};
inline const QColor onSurface{Palette::text};
inline const QColor onSurfaceMuted{Palette::mutedText};

// Colours of the house style that the screens name.
inline const QColor brandOrange{Palette::brandOrange}; // working app bars, actions
inline const QColor brandOrangeLight{Palette::brandOrangeLight}; // drawer header gradient
inline const QColor deepOrange{Palette::deepOrange}; // drawer icons, server icon
inline const QColor accentPurple{Palette::accentPurple}; // login buttons
inline const QColor titleText{Palette::titleText};
inline const QColor greyPage{Palette::greyPage}; // working screens, login
inline const QColor statisticsPage{Palette::statisticsPage};
inline const QColor darkBar{Palette::darkBar}; // treasury and bank
inline const QColor darkPage{Palette::darkPage};
inline const QColor dashboardBlue{Palette::dashboardBlue};
inline const QColor success{Palette::success};
inline const QColor successDark{Palette::successDark};
inline const QColor successLight{Palette::successLight};
inline const QColor error{Palette::error};
inline const QColor errorDark{Palette::errorDark};
inline const QColor errorLight{Palette::errorLight};
inline const QColor blue{Palette::info};
inline const QColor white{Palette::white};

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
