/*
 * Gives the reports' colours names by use or hue, each taken from an application palette entry.
 * They are `inline const` objects, so source files that include this share a single definition of
 * each.
 */
#pragma once

#include "domain/palette.h"

#include <QColor>

// The colours the reports share (Material palette).
namespace ReportColours {
inline const QColor rule{Palette::divider};
inline const QColor box{Palette::border};
inline const QColor totalBackground{Palette::shade};
inline const QColor green{Palette::green};
inline const QColor red{Palette::red};
inline const QColor orange{Palette::orange};
inline const QColor indigo{Palette::primary};
inline const QColor blue{Palette::blue};
inline const QColor teal{Palette::teal};
inline const QColor purple{Palette::deepPurple};
inline const QColor grey{Palette::secondaryText};
} // namespace ReportColours
