// The book warehouse report: the company line, the title line with the date and the
// category, the table of the chosen columns, and the total copies and stock value. Cells,
// columns and totals come from domain/warehouse.h; this file only lays them out.
#include "services/reports/list_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/warehouse.h"

using namespace Pdf;
using ReportBlocks::Fonts;

QCoro::Task<QByteArray> ListReports::generatePublishingBooksReport(QList<PublishingBook> books,
                                                                   std::optional<QString> categoryName,
                                                                   QStringList columns)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    const QString &companyName = identity.companyName;
    const std::optional<QImage> &logo = identity.logo;
    const std::optional<QImage> &mark = identity.mark;

    const Warehouse::Totals totals = Warehouse::totals(books);
    const QStringList titles = Warehouse::reportColumns(columns);
    QList<QStringList> rows;
    rows.reserve(books.size());
    for (const PublishingBook &b : books)
        rows.append(Warehouse::reportCells(b, titles));

    Document document(ReportKit::landscapeReportPage());
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(ReportBlocks::companyRow(fonts, companyName, identity.nameSize, identity.nameBold, logo));
    document.add(vgap(6));
    document.add(row({text(QStringLiteral("تقرير مخزن الكتب"), {fonts.bold, 16}),
                      text(QStringLiteral("التاريخ: ") + ReportKit::todayText(),
                           {fonts.regular, 11, ReportKit::secondaryTextColor()}),
                      text(Warehouse::reportSubtitle(categoryName), {fonts.regular, 12})},
                     {.main = MainAlign::SpaceBetween}));
    document.add(vgap(4));
    document.add(rule({.thickness = 1, .color = QColor(Palette::faint), .height = 16}));
    document.add(vgap(4));
    document.add(ReportBlocks::listTable(fonts, titles, rows, 12, 8));
    document.add(vgap(20));
    // Packed against the left edge, reading from right to left.
    document.add(
        row({text(QStringLiteral("إجمالي العدد: ") + Money::signedFixed(double(totals.copies), 0), {fonts.bold, 12}),
             hgap(40),
             text(QStringLiteral("إجمالي القيمة: ") + Money::signedFixed(totals.saleValue, 0) + QStringLiteral(" ج.م"),
                  {fonts.bold, 12, QColor(Palette::green)})},
            {.main = MainAlign::End}));
    co_return document.save();
}
