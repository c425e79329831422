#pragma once
// Every colour the program shows or prints, written once. The screens (through `Theme` and
// the list roles), the list models, the rules that pick a colour and the PDF and
// spreadsheet writers all read these names; no other C++ file writes a colour as numbers
// (`lint.ColourLiterals`, scripts/check-colour-literals). Black, white and transparent may
// be written by name.
//
// Qt Core only, so that every layer may include it: a colour is an `Rgb` (0xAARRGGBB).
// A QColor takes one as it is (`QColor(Palette::error)`, opaque) or with its alpha
// (`QColor::fromRgba(...)`); a style sheet built in C++ takes `Palette::css(...)`.
//
// The style sheet (assets/style/app.qss) writes its colours itself, the same values for the
// same roles (frame pages and bars, the button kinds, text, borders): a change to one of
// these is a change there too: white, text, secondaryText, mutedText, faint, border,
// divider, shade, pageBackground, outline, greyPage, statisticsPage, darkBar, darkPage,
// dashboardBlue, primary, brandOrange, brandOrangeLight, brandOrangeDark, accentPurple,
// success, successDark, successLight, error, errorDark, errorLight, info, blue600, pink600,
// orange800, deepOrange, deepOrange700.
#include <QString>
#include <QtGlobal>

// A colour as 0xAARRGGBB.
using Rgb = quint32;
constexpr Rgb rgb(unsigned r, unsigned g, unsigned b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

namespace Palette {

// The same colour with another opacity (0 to 255).
constexpr Rgb withAlpha(Rgb colour, unsigned alpha)
{
    return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// Neutrals.
constexpr Rgb white = rgb(0xFF, 0xFF, 0xFF);
constexpr Rgb black = rgb(0x00, 0x00, 0x00);
constexpr Rgb text = rgb(0x1B, 0x1B, 0x1F); // body text, headings on cards
constexpr Rgb darkText = rgb(0x21, 0x21, 0x21); // large figures, detail values
constexpr Rgb labelText = rgb(0x42, 0x42, 0x42); // statistics card labels
constexpr Rgb secondaryText = rgb(0x61, 0x61, 0x61); // printed secondary text, tooltips, sub lines
constexpr Rgb mutedText = rgb(0x75, 0x75, 0x75); // captions, hints, keys of key/value rows
constexpr Rgb faint = rgb(0x9E, 0x9E, 0x9E); // empty-list texts, placeholder and lock icons, printed rules
constexpr Rgb border = rgb(0xBD, 0xBD, 0xBD); // box borders, outlined buttons, disabled icons
constexpr Rgb divider = rgb(0xE0, 0xE0, 0xE0); // table borders, thin rules, faded empty texts
constexpr Rgb shade = rgb(0xEE, 0xEE, 0xEE); // behind printed column titles and totals rows
constexpr Rgb paleShade = rgb(0xF5, 0xF5, 0xF5); // cover placeholders, printed section rows
constexpr Rgb pageBackground = rgb(0xFA, 0xFA, 0xFA);
constexpr Rgb alternateRow = rgb(0xF3, 0xF4, 0xF9);
constexpr Rgb outline = rgb(0x76, 0x76, 0x80);
constexpr Rgb greyPage = rgb(0x66, 0x66, 0x66); // working screens, login
constexpr Rgb statisticsPage = rgb(0x80, 0x80, 0x80);
constexpr Rgb titleText = rgb(0x2D, 0x2D, 0x3A);
constexpr Rgb headingInk = rgb(0x1A, 0x1A, 0x2E); // printed final reports' section headings
constexpr Rgb navy = rgb(0x1A, 0x23, 0x7E); // accounting section titles
constexpr Rgb dashboardBlue = rgb(0x1E, 0x3A, 0x8A); // dashboard, the totals' net line
constexpr Rgb darkBar = rgb(0x1E, 0x29, 0x3B); // treasury and bank bars, slate headings
constexpr Rgb darkPage = rgb(0x0F, 0x17, 0x2A);
constexpr Rgb slate = rgb(0x33, 0x41, 0x55); // top of the dark statistics banner
constexpr Rgb onDarkMuted = rgb(0xCB, 0xD5, 0xE1); // captions on that banner

// The house style.
constexpr Rgb primary = rgb(0x3F, 0x51, 0xB5); // indigo seed of the scheme
constexpr Rgb primaryTint = rgb(0xE8, 0xEA, 0xF6);
constexpr Rgb brandOrange = rgb(0xEA, 0x58, 0x0C); // working app bars, actions, spreadsheet titles
constexpr Rgb brandOrangeLight = rgb(0xF9, 0x73, 0x16); // drawer header gradient
constexpr Rgb brandOrangeDark = rgb(0xC2, 0x41, 0x0C); // text of a checked orange chip
constexpr Rgb brandOrangeTint = rgb(0xFF, 0xED, 0xD5); // behind a checked orange chip
constexpr Rgb brandOrangePale = rgb(0xFF, 0xF7, 0xED); // behind a checked choice button
constexpr Rgb brandOrangeVeil = withAlpha(brandOrange, 38); // behind the journal list's column titles
constexpr Rgb accentPurple = rgb(0x6C, 0x5C, 0xE7); // login buttons

// Meaning.
constexpr Rgb success = rgb(0x2E, 0x7D, 0x32); // success, debit, cash, income
constexpr Rgb successDark = rgb(0x1B, 0x5E, 0x20);
constexpr Rgb successLight = rgb(0xE8, 0xF5, 0xE9);
constexpr Rgb error = rgb(0xC6, 0x28, 0x28); // errors, credit, expense
constexpr Rgb errorDark = rgb(0xB7, 0x1C, 0x1C);
constexpr Rgb errorLight = rgb(0xFF, 0xEB, 0xEE);
constexpr Rgb danger = rgb(0xDC, 0x26, 0x26); // delete icons, a negative remainder
constexpr Rgb info = rgb(0x19, 0x76, 0xD2); // bank, foreign currency, information
constexpr Rgb infoLight = rgb(0xE3, 0xF2, 0xFD);

// Hues of cards, charts, printed titles and type marks (Material tones).
constexpr Rgb red = rgb(0xF4, 0x43, 0x36); // printed red: returns, losses
constexpr Rgb red600 = rgb(0xE5, 0x39, 0x35);
constexpr Rgb pink600 = rgb(0xD8, 0x1B, 0x60);
constexpr Rgb purple = rgb(0x9C, 0x27, 0xB0);
constexpr Rgb purple600 = rgb(0x8E, 0x24, 0xAA);
constexpr Rgb deepPurple = rgb(0x67, 0x3A, 0xB7);
constexpr Rgb ownersEquity = rgb(0x51, 0x2D, 0xA8); // the balance sheet's owners' equity (deep purple 700)
constexpr Rgb indigo600 = rgb(0x39, 0x49, 0xAB);
constexpr Rgb blue = rgb(0x21, 0x96, 0xF3); // printed blue: sales
constexpr Rgb blue400 = rgb(0x42, 0xA5, 0xF5);
constexpr Rgb blue600 = rgb(0x1E, 0x88, 0xE5);
constexpr Rgb blue100 = rgb(0xBB, 0xDE, 0xFB);
constexpr Rgb darkBlue = rgb(0x0D, 0x47, 0xA1);
constexpr Rgb lightBlue = rgb(0x03, 0xA9, 0xF4);
constexpr Rgb teal = rgb(0x00, 0x96, 0x88);
constexpr Rgb teal600 = rgb(0x00, 0x89, 0x7B);
constexpr Rgb fixedAssets = rgb(0x00, 0x79, 0x6B); // the balance sheet's fixed assets (teal 700)
constexpr Rgb emerald = rgb(0x10, 0xB9, 0x81);
constexpr Rgb green = rgb(0x4C, 0xAF, 0x50); // printed green: purchases, profits, totals
constexpr Rgb green600 = rgb(0x43, 0xA0, 0x47);
constexpr Rgb green100 = rgb(0xC8, 0xE6, 0xC9);
constexpr Rgb yellow = rgb(0xFF, 0xEB, 0x3B);
constexpr Rgb amber700 = rgb(0xFF, 0xA0, 0x00);
constexpr Rgb orange = rgb(0xFF, 0x98, 0x00); // printed orange: title rows, sales returns
constexpr Rgb orange600 = rgb(0xFB, 0x8C, 0x00);
constexpr Rgb orange800 = rgb(0xEF, 0x6C, 0x00); // orange marks in lists: credit, expenses, deductions
constexpr Rgb orangeTint = rgb(0xFF, 0xF3, 0xE0);
constexpr Rgb deepOrange = rgb(0xFF, 0x57, 0x22); // drawer icons, printed header rule and title rows
constexpr Rgb deepOrange600 = rgb(0xF4, 0x51, 0x1E);
constexpr Rgb deepOrange700 = rgb(0xE6, 0x4A, 0x19);
constexpr Rgb blueGrey = rgb(0x60, 0x7D, 0x8B);
constexpr Rgb blueGrey600 = rgb(0x54, 0x6E, 0x7A);

// The colour as a style sheet writes it: "#rrggbb", or "rgba(r, g, b, a)" when translucent.
inline QString css(Rgb colour)
{
    const unsigned alpha = colour >> 24;
    if (alpha == 0xFF) return QStringLiteral("#%1").arg(colour & 0x00FFFFFFu, 6, 16, QLatin1Char('0'));
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg((colour >> 16) & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg(colour & 0xFF)
        .arg(alpha);
}

} // namespace Palette
