// The staff account report: the list-report header, then one line per employee and the
// totals line on compact A4 pages. Nets and totals come from StaffRules::staffReport.
#include "services/reports/report_blocks.h"
#include "services/reports/report_colours.h"
#include "services/reports/report_kit.h"
#include "services/reports/staff_reports.h"

#include "domain/staff_rules.h"

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {

// Width units of the eight columns from the left edge; the table stretches them to the
// whole text width.
const QList<double> kUnits{12, 75, 16, 16, 18, 16, 16, 18};

// Builds one centred cell; `inset` is the padding on all four sides. Employee rows pass 0 to stay
// compact, while the title and totals rows pass 1.
ElementPtr centred(const QString &value, const Font &font, double size, const QColor &colour, double inset)
{
    return cell(value, {font, size, colour, TextAlign::Center}, Insets::all(inset));
}

// Formats the six figures in the order of the titles from the third on. Employee lines and the
// totals both pass through here, so a change of order must be made in the titles too.
QStringList figureCells(const StaffRules::ReportLine &line)
{
    return {QString::number(line.presentDays),      QString::number(line.absentDays),
            StaffRules::wholePounds(line.advances), StaffRules::wholePounds(line.deductions),
            StaffRules::wholePounds(line.extras),   StaffRules::wholePounds(line.net)};
}

} // namespace

// Computes the figures first, then builds the rows and saves the document within this coroutine.
// The arguments come by value because it can suspend while the identity loads, and the frame must
// own what is read after that.
QCoro::Task<QByteArray>
StaffReports::generateEmployeesReport(QHash<QString, int> absentDays, QHash<QString, double> advances,
                                      QHash<QString, double> deductions, QHash<QString, double> earnings,
                                      QHash<QString, double> extras, QHash<QString, int> presentDays,
                                      QList<Employee> employees)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    const std::optional<QImage> &mark = identity.mark;
    const ElementPtr header =
        ReportBlocks::listReportHeader(fonts, identity, QStringLiteral("تقرير كشف حساب العاملين"),
                                       QStringLiteral("ملخص الحضور والغياب والسلف والخصومات لجميع العاملين"));

    // The initialisers follow the field order of `ReportFigures`. Several maps share a type, so
    // swapping two would still compile and print figures under the wrong title. The moved
    // parameters must not be read below this.
    const StaffRules::ReportFigures figures{std::move(absentDays), std::move(advances), std::move(deductions),
                                            std::move(earnings),   std::move(extras),   std::move(presentDays)};
    const StaffRules::ReportTable report = StaffRules::staffReport(employees, figures);

    QList<TableRow> rows;
    // Two extra places for the title and totals rows: 20 lines reserve 22.
    rows.reserve(report.lines.size() + 2);
    TableRow titles{.background = ReportColours::indigo};
    for (const char *title : {"م", "الاسم", "الحضور", "الغياب", "السلف", "الخصم", "الإضافي", "الصافي"})
        titles.cells.append(centred(QString::fromUtf8(title), fonts.bold, 8, Qt::white, 1));
    rows.append(titles);
    int number = 0;
    for (const StaffRules::ReportLine &line : report.lines) {
        TableRow r;
        r.cells.append(centred(QString::number(++number), fonts.regular, 8, Qt::black, 0));
        r.cells.append(centred(line.name, fonts.bold, 10, Qt::black, 0));
        for (const QString &value : figureCells(line))
            r.cells.append(centred(value, fonts.regular, 8, Qt::black, 0));
        rows.append(r);
    }
    TableRow totals;
    // The empty cell stands under the row numbers, so that the label falls under the names and the
    // six sums under their own columns: 2 + 6 = 8 cells, as in the other rows.
    totals.cells.append(centred(QString(), fonts.bold, 8, Qt::black, 1));
    totals.cells.append(centred(QStringLiteral("الإجمالي"), fonts.bold, 8, Qt::black, 1));
    for (const QString &value : figureCells(report.totals))
        totals.cells.append(centred(value, fonts.bold, 8, Qt::black, 1));
    rows.append(totals);

    TableOptions options{.borderWidth = 1, .borderColor = ReportColours::rule};
    // The units are shares, not points: they add up to 187, so the name column with 75 gets about
    // 40% of the width.
    for (double units : kUnits)
        options.columns.append(ColumnWidth::flex(units));

    Document document(ReportKit::staffPage());
    // The footer holds references to `fonts` and to `mark`, which itself refers into `identity`.
    // These locals are declared before the document and so outlive it.
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(header);
    document.add(table(rows, options));
    co_return document.save();
}
