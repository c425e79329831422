#pragma once
// What every PDF of the application draws on besides its blocks: the page setups, the kit's
// colours, the company logo and product mark, the number reader and today's date as the
// reports print it.
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_format.h"

#include "domain/palette.h"

#include <QColor>
#include <QCoroTask>
#include <QImage>
#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace ReportKit {

// ---- page setups ----
// A4 portrait, 32 pt margins: commercial documents, packing lists, account statements.
inline Pdf::PageSetup documentPage()
{
    return Pdf::PageSetup::a4Portrait(32, 32);
}
// One page of 227 x 600 pt, 8 pt margins: the 80 mm sales receipt.
inline Pdf::PageSetup receiptPage()
{
    return Pdf::PageSetup::custom(227, 600, 8);
}
// A4 portrait, 2 cm margins: list reports, accounting reports, the monthly statement.
inline Pdf::PageSetup reportPage()
{
    return Pdf::PageSetup::a4Portrait();
}
// A4 landscape, 2 cm margins: client, supplier and book lists.
inline Pdf::PageSetup landscapeReportPage()
{
    return Pdf::PageSetup::a4Landscape();
}
// A4 portrait, 32 pt left and right, 20 pt top and bottom: treasury and bank statements.
inline Pdf::PageSetup treasuryPage()
{
    return Pdf::PageSetup::a4Portrait(32, 20);
}
// A4 portrait, 10 pt left and right, 16 pt top and bottom: the staff account report.
inline Pdf::PageSetup staffPage()
{
    return Pdf::PageSetup::a4Portrait(10, 16);
}

// ---- colours ----
inline QColor secondaryTextColor()
{
    return QColor(Palette::secondaryText);
}
inline QColor headerRuleColor()
{
    return QColor(Palette::deepOrange);
}

// ---- images ----
// The company logo (the identity store's custom one, else the application logo), or none
// when there are no bytes. Throws PdfImageException when the bytes are not an image.
std::optional<QImage> logoImage();
QCoro::Task<std::optional<QImage>> loadLogoImage();
// The product mark "assets/images/logo_1.png"; none when it cannot be loaded.
std::optional<QImage> assetLogo();
QCoro::Task<std::optional<QImage>> loadAssetLogo();

// ---- drawing ----
// Lays out and draws a report on a pool thread, so that the window goes on answering while a
// long one (a thousand pages) is made; its failure is thrown here. `draw` gets copies of
// what it reads and touches no widget; the document fonts must be loaded before
// (ReportBlocks::Fonts::load on the interface thread), since fonts are registered there.
QCoro::Task<QByteArray> drawn(std::function<QByteArray()> draw);

// ---- values ----
// A number (integer or real) as a real; anything else (none, a text, even a numeric one, a
// flag, a list, a map) gives 0.
double num(const QJsonValue &value);
double num(const QVariant &value);
// Today as "yyyy/MM/dd" with Western digits.
QString todayText();

} // namespace ReportKit
