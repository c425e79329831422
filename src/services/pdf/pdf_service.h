#pragma once
// The PDF documents of the application. Generators are static and keep no state: each takes
// records a screen has already loaded and answers the bytes of one new PDF; none reads the
// server or writes a file.
//
// This part is the kit every generator shares: document fonts (Pdf::FontSource), page
// setups, the company logo and product mark, the list-report header, the report footer,
// the number reader and the way numbers are written (Pdf::formatFixed).
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_format.h"

#include <QCoroTask>
#include <QImage>
#include <QJsonValue>
#include <QVariant>
#include <optional>

class PdfService
{
public:
    PdfService() = delete;

    // ---- page setups ----
    // A4 portrait, 32 pt margins: commercial documents, packing lists, account statements.
    static Pdf::PageSetup documentPage() { return Pdf::PageSetup::a4Portrait(32, 32); }
    // One page of 227 x 600 pt, 8 pt margins: the 80 mm sales receipt.
    static Pdf::PageSetup receiptPage() { return Pdf::PageSetup::custom(227, 600, 8); }
    // A4 portrait, 2 cm margins: list reports, accounting reports, the monthly statement.
    static Pdf::PageSetup reportPage() { return Pdf::PageSetup::a4Portrait(); }
    // A4 landscape, 2 cm margins: client, supplier and book lists.
    static Pdf::PageSetup landscapeReportPage() { return Pdf::PageSetup::a4Landscape(); }
    // A4 portrait, 32 pt left and right, 20 pt top and bottom: treasury and bank statements.
    static Pdf::PageSetup treasuryPage() { return Pdf::PageSetup::a4Portrait(32, 20); }
    // A4 portrait, 10 pt left and right, 16 pt top and bottom: the staff account report.
    static Pdf::PageSetup staffPage() { return Pdf::PageSetup::a4Portrait(10, 16); }

    // ---- colours of the kit ----
    static QColor secondaryTextColor() { return QColor(0x61, 0x61, 0x61); }
    static QColor headerRuleColor() { return QColor(0xFF, 0x57, 0x22); }

    // ---- images ----
    // The company logo (the identity store's custom one, else the application logo), or
    // none when there are no bytes. Throws PdfImageException when the bytes are not an image.
    static QCoro::Task<std::optional<QImage>> loadLogoImage();
    // The product mark "assets/images/logo_1.png"; none when it cannot be loaded.
    static QCoro::Task<std::optional<QImage>> loadAssetLogo();

    // ---- shared blocks ----
    // The header of the list and staff reports: company name (the built-in name when empty)
    // at the right and the logo box at the left, the title, the report date and subtitle,
    // and an orange rule.
    static QCoro::Task<Pdf::ElementPtr> buildPublishingReportHeader(const Pdf::Font &bold, const QString &companyName,
                                                                   const Pdf::Font &regular,
                                                                   const std::optional<QImage> &logo,
                                                                   const QString &subtitle, const QString &title);
    // The report footer of one page: "صفحة n من m" at the right and the product mark at the
    // left, or the counter alone, centred, without a mark.
    static Pdf::ElementPtr buildFooter(const Pdf::Context &context, const Pdf::Font &regular,
                                       const std::optional<QImage> &productMark);

    // ---- values ----
    // A number (integer or real) as a real; anything else (none, a text, even a numeric
    // one, a flag, a list, a map) gives 0.
    static double num(const QJsonValue &value);
    static double num(const QVariant &value);
    // Today as "yyyy/MM/dd" with Western digits.
    static QString todayText();
};
