// One employee's month: the list-report header, the job and the month, the month's
// transactions, then a box with the days present and absent and the balance due. The
// figures come from StaffRules::monthStatement.
#include "services/reports/report_blocks.h"
#include "services/reports/report_colours.h"
#include "services/reports/report_kit.h"
#include "services/reports/staff_reports.h"

#include "domain/money.h"
#include "domain/staff_rules.h"

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {

// One constant for both the header cell and the width measurement, so the column is sized for
// exactly the text that is drawn in it.
const QString kAmountTitle = QStringLiteral("المبلغ (ج.م)");

// Only additions and deductions have their own colour; any other type, an empty one included,
// falls through to orange.
QColor typeColour(const QString &type)
{
    if (type == QStringView(StaffDues::additionType)) return ReportColours::green;
    if (type == QStringView(StaffDues::deductionType)) return ReportColours::red;
    return ReportColours::orange;
}

// The width calculations below repeat this cell's 10 pt size and its 6 pt inset on each side.
// Change them together, or measured texts may wrap.
ElementPtr tableCell(const QString &value, const Font &font, const QColor &colour = Qt::black)
{
    return cell(value, {font, 10, colour, TextAlign::Center}, Insets::symmetric(6, 3));
}

// The amount column is 58 pt unless its title (in the header row's 11 pt bold, inset 4 pt on
// each side) needs more: the title never wraps.
double amountColumnWidth(const Font &bold)
{
    // The last argument is the room around the text: 2 * 4 for the insets and 1 pt to spare, 9 pt
    // in all.
    return ReportBlocks::widthToFit(58, kAmountTitle, bold, 11, 2 * 4 + 1);
}

// Drops the time of day and prints year, month and day with leading zeros. The same text is
// measured for the column and drawn in it.
QString dayText(const EmployeeTransaction &t)
{
    return t.date.date().toString(QStringLiteral("yyyy/MM/dd"));
}

// The date column is 65 pt unless a date (10 pt, inset 6 pt on each side) needs more: a date
// never wraps.
double dateColumnWidth(const Font &regular, const QList<EmployeeTransaction> &transactions)
{
    // Each result is the minimum for the next call, so the width only grows and ends at the widest
    // date. With no transactions it stays 65.
    double width = 65;
    for (const EmployeeTransaction &t : transactions)
        width = ReportBlocks::widthToFit(width, dayText(t), regular, 10, 2 * 6);
    return width;
}

// Label and value are pushed to opposite edges of the box; the colour applies to the value only.
ElementPtr summaryLine(const QString &label, const QString &value, const Font &bold, double size, const QColor &colour)
{
    return row({text(label, {bold, size}), text(value, {bold, size, colour})},
               {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center});
}

} // namespace

// The arguments are taken by value because the coroutine can suspend while the identity loads, and
// references to the caller's objects might not outlive that.
QCoro::Task<QByteArray> StaffReports::generateEmployeeMonthlyReport(QList<Attendance> attendance, Employee employee,
                                                                    int month, QList<EmployeeTransaction> transactions,
                                                                    int year)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    const std::optional<QImage> &mark = identity.mark;

    // Month is filled year first, while this function receives month before year.
    const StaffDues::Month shown{year, month};
    // The statement supplies the days and the balance for the summary box. The table below lists
    // the transactions as they were passed, in their order and without filtering by month.
    const StaffRules::MonthStatement figures = StaffRules::monthStatement(employee, attendance, transactions, shown);
    const QString monthText = StaffRules::monthTitle(shown);
    const ElementPtr header =
        ReportBlocks::listReportHeader(fonts, identity, QStringLiteral("كشف حساب الموظف - ") + employee.name,
                                       monthText);

    // Columns from the left edge: number, date, type, description (the rest), amount.
    QList<TableRow> rows{
        ReportBlocks::accountingTableHeaderRow({QStringLiteral("م"), QStringLiteral("التاريخ"),
                                                QStringLiteral("المعاملة"), QStringLiteral("البيان"), kAmountTitle},
                                               fonts.bold)};
    // Incremented before use, so the rows count from 1 and the last number equals
    // transactions.size(), the text the number column is measured with.
    int number = 0;
    for (const EmployeeTransaction &t : std::as_const(transactions)) {
        rows.append(
            TableRow{.cells = {
                         tableCell(QString::number(++number), fonts.regular),
                         tableCell(dayText(t), fonts.regular),
                         tableCell(t.type, fonts.bold, typeColour(t.type)),
                         tableCell(t.description.isEmpty() ? QStringLiteral("—") : t.description, fonts.regular),
                         tableCell(StaffRules::wholePounds(t.amount), fonts.bold),
                     }});
    }
    // An empty month still gets a row. It has five cells to match the five columns, with the
    // message in the fourth, the flexible one.
    if (transactions.isEmpty()) {
        const auto empty = [&] { return tableCell(QString(), fonts.regular); };
        rows.append(TableRow{.cells = {empty(), empty(), empty(),
                                       cell(QStringLiteral("لا توجد معاملات مسجلة لهذا الشهر"),
                                            {fonts.regular, 10, Qt::black, TextAlign::Center}, Insets::symmetric(6, 8)),
                                       empty()}});
    }
    // The number and date columns widen for texts that would wrap in them.
    const double numberWidth =
        ReportBlocks::widthToFit(18, QString::number(transactions.size()), fonts.regular, 10, 2 * 6);
    // The order must match the cells of each row. The description takes whatever the four fixed
    // columns leave, so widening the date or number column narrows it.
    const TableOptions options{.columns = {ColumnWidth::fixed(numberWidth),
                                           ColumnWidth::fixed(dateColumnWidth(fonts.regular, transactions)),
                                           ColumnWidth::fixed(62), ColumnWidth::flex(),
                                           ColumnWidth::fixed(amountColumnWidth(fonts.bold))},
                               .borderWidth = 1,
                               .borderColor = ReportColours::rule};

    // The balance keeps two decimals here, while the amounts in the table go through wholePounds.
    // Stretch gives each line the full width of the box, which lets the label and value stand at
    // opposite edges.
    const ElementPtr summary =
        box(column({summaryLine(QStringLiteral("أيام الحضور"),
                                QString::number(figures.presentDays) + QStringLiteral(" يوم"), fonts.bold, 11,
                                ReportColours::green),
                    vgap(6),
                    summaryLine(QStringLiteral("أيام الغياب"),
                                QString::number(figures.absentDays) + QStringLiteral(" يوم"), fonts.bold, 11,
                                ReportColours::red),
                    rule({.thickness = 1, .color = ReportColours::box}), vgap(6),
                    summaryLine(QStringLiteral("الرصيد المستحق"),
                                Money::signedFixed(figures.balance, 2) + QStringLiteral(" ج.م"), fonts.bold, 13,
                                ReportColours::indigo)},
                   {.cross = CrossAlign::Stretch}),
            {.padding = Insets::all(10), .border = Border::all(1, ReportColours::box), .radius = 6});

    Document document(ReportKit::reportPage());
    // fonts and mark are captured by reference; mark in turn refers into identity. All of them
    // live in the coroutine's frame until save() is done.
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(header);
    document.add(vgap(4));
    document.add(row({text(QStringLiteral("الوظيفة: ") + employee.job, {fonts.regular, 10}),
                      text(QStringLiteral("الشهر: ") + monthText, {fonts.bold, 11})},
                     {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}));
    document.add(vgap(10));
    // rows already starts with the header row, so the table is never empty.
    document.add(table(rows, options));
    document.add(vgap(14));
    document.add(summary);
    co_return document.save();
}
