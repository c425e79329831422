#pragma once
// Where the main window opens: the first time at a size that fits the screen (at most
// 1280x800, never larger than the screen's available area) and centred on it; afterwards
// where the user left it, kept in the preferences under `geometryKey` (a place larger than
// the screen is neither kept nor restored).
#include <QMargins>
#include <QRect>
#include <QString>

class QWidget;

namespace WindowPlacement {

inline constexpr QSize preferredSize{1280, 800};
inline const QString geometryKey = QStringLiteral("main_window_geometry");

// True when a window of `geometry`'s size fits in `available`.
bool fits(const QRect &geometry, const QRect &available);

// The first geometry of a window in `available`: `preferred` bounded by the area, centred.
// With the `frame` a window manager puts round the window, the frame is what fits and is
// centred; the answer is the window's own geometry inside it.
QRect firstGeometry(const QRect &available, QSize preferred = preferredSize, const QMargins &frame = {});

// Places `window` before it is first shown (the remembered place, else the first geometry
// on its screen), moves it within the screen's available area once its frame is known if
// the frame runs past it, and from then on remembers its place whenever it moves, resizes
// or closes.
void place(QWidget *window);

// Writes the window's place to the preferences now (a failed write is logged and ignored).
void remember(QWidget *window);

} // namespace WindowPlacement
