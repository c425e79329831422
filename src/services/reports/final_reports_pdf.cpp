// The final accounts report: trading account, profit and loss, income statement and balance
// sheet, each starting a page. Every figure comes from the statements FinalAccounts computed;
// this file only chooses labels, signs and colours.
#include "services/pdf/pdf_exception.h"
#include "services/reports/accounting_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_colours.h"
#include "services/reports/report_kit.h"

#include "domain/money.h"
#include "domain/palette.h"

#include <cmath>

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {

// Formats with two decimals and leaves the sign to the caller: the row builders below pass
// deductions already negated.
QString amount(double value)
{
    return Money::signedFixed(value, 2);
}

// How a row of a statement table looks: its background, its text colour (black when none),
// and bold 11 pt for a total.
struct CellStyle
{
    // Without a value the row is drawn with no background of its own.
    std::optional<QColor> bgColor{};
    std::optional<QColor> color{};
    bool isTotal = false;
};

// A heading row of a statement table.
TableRow finalTableSectionRow(const QString &text, const Font &bold)
{
    // The table has two columns, so a heading needs a second, empty cell. The background belongs
    // to the row and therefore covers both.
    return TableRow{{cell(text, {bold, 11, QColor(Palette::headingInk), TextAlign::Center}, Insets::all(4)),
                     cell(QString(), {bold, 11, QColor(Palette::headingInk), TextAlign::Center}, Insets::all(4))},
                    QColor(Palette::paleShade)};
}

// A label and its amount.
TableRow finalTableCellRow(const QString &label, const QString &amount, const Font &regular, const Font &bold,
                           const CellStyle &style = CellStyle())
{
    // Label and amount share one style, so a total is bold and a point larger (11 instead of 10)
    // in both cells, and a colour applies to both.
    const TextStyle textStyle{style.isTotal ? bold : regular, style.isTotal ? 11.0 : 10.0,
                              style.color.value_or(QColor(Qt::black)), TextAlign::Center};
    const Insets inset = Insets::symmetric(4, 3);
    return TableRow{{cell(label, textStyle, inset), cell(amount, textStyle, inset)}, style.bgColor};
}

// Builds the rows and tables of all the statements with one pair of fonts, so that the functions
// below only name labels, values and colours. It keeps a reference to the fonts and must not
// outlive them.
struct Section
{
    const Fonts &fonts;

    // The colour is independent of the sign: a negative value is red only if the caller passes
    // red.
    TableRow row(const QString &label, double value, std::optional<QColor> colour = std::nullopt) const
    {
        return finalTableCellRow(label, amount(value), fonts.regular, fonts.bold, {.color = colour});
    }
    // Differs from row by its background, bold text and required colour. The value is the one
    // passed in; nothing is added up here.
    TableRow total(const QString &label, double value, const QColor &colour) const
    {
        return finalTableCellRow(label, amount(value), fonts.regular, fonts.bold,
                                 {.bgColor = ReportColours::totalBackground, .color = colour, .isTotal = true});
    }
    TableRow heading(const QString &text) const { return finalTableSectionRow(text, fonts.bold); }
    // Stands in for the lines of an empty group. The amount cell is left blank, so no figure is
    // suggested.
    TableRow note(const QString &text) const
    {
        return finalTableCellRow(text, QString(), fonts.regular, fonts.bold, {.color = ReportColours::grey});
    }
    // Only the first title varies: the balance sheet uses it to name the side each table shows.
    TableRow header(const QString &first) const
    {
        return ReportBlocks::accountingTableHeaderRow({first, QStringLiteral("المبلغ")}, fonts.bold);
    }
    // Columns from the left edge of the table: the label, then the amount.
    ElementPtr statement(QList<TableRow> rows, double amountWidth) const
    {
        // The label column flexes and the amount column is fixed. Callers pass 100 for a table
        // across the page and 85 for the balance sheet, whose two tables may have to share the
        // width.
        return Pdf::table(rows, {.columns = {ColumnWidth::flex(), ColumnWidth::fixed(amountWidth)},
                                 .borderWidth = 1,
                                 .borderColor = QColor(Palette::divider)});
    }
};

// Subtotals come from the statement and are not recomputed from the rows. Returns and cost are
// negated for display, so returns of 50 are formatted as -50.
QList<TableRow> tradingRows(const Section &s, const FinalAccounts::Trading &m)
{
    // Zero counts as a profit. For a loss the label and colour carry the meaning and the sign is
    // dropped: a gross of -300 prints 300 in red under the loss label.
    const double gross = m.grossProfit;
    return {s.header(QStringLiteral("البيان")),
            s.row(QStringLiteral("إجمالي المبيعات (4001)"), m.sales),
            s.row(QStringLiteral("(-) مردودات المبيعات (4003)"), -m.salesReturns, ReportColours::red),
            s.total(QStringLiteral("صافي المبيعات"), m.netSales, ReportColours::blue),
            s.row(QStringLiteral("(-) تكلفة البضاعة المباعة (5001)"), -m.cogs, ReportColours::red),
            s.total(gross >= 0 ? QStringLiteral("مجمل الربح (Gross Profit)") : QStringLiteral("مجمل الخسارة"),
                    std::abs(gross), gross >= 0 ? ReportColours::green : ReportColours::red)};
}

// Continues from the trading account: the first figure is the gross profit, followed by other
// revenue, the expenses one by one, and the net.
QList<TableRow> profitAndLossRows(const Section &s, const FinalAccounts::ProfitAndLoss &m)
{
    QList<TableRow> rows{s.header(QStringLiteral("البيان")),
                         s.row(QStringLiteral("مجمل الربح (من المتاجرة)"), m.grossProfit, ReportColours::blue),
                         s.row(QStringLiteral("إيرادات متنوعة (4002)"), m.miscRevenue, ReportColours::green),
                         s.heading(QStringLiteral("المصروفات التشغيلية (6101-6114)"))};
    // Expenses arrive as positive amounts and are negated for display, as is their total after the
    // loop.
    for (const FinalAccounts::Line &item : m.expenses)
        rows.append(s.row(item.name, -item.amount, ReportColours::red));
    // Without this note the expenses heading would be followed directly by its total.
    if (m.expenses.isEmpty()) rows.append(s.note(QStringLiteral("لا توجد مصروفات مسجلة")));
    rows.append(s.total(QStringLiteral("إجمالي المصروفات"), -m.totalExpenses, ReportColours::red));
    // The same rule as the gross profit: the sign picks label and colour, and the figure is
    // printed without it.
    const double net = m.netProfit;
    rows.append(s.total(net >= 0 ? QStringLiteral("صافي الربح النهائي") : QStringLiteral("صافي الخسارة النهائية"),
                        std::abs(net), net >= 0 ? ReportColours::green : ReportColours::red));
    return rows;
}

// Expenses appear here as a single figure, not line by line as in the profit and loss account.
QList<TableRow> incomeRows(const Section &s, const FinalAccounts::IncomeStatement &m)
{
    // The net keeps its sign here because the label does not change: -300 is formatted as -300 in
    // red, under the same words as a profit.
    const double net = m.netProfit;
    return {s.header(QStringLiteral("البيان")),
            s.heading(QStringLiteral("الإيرادات")),
            s.row(QStringLiteral("المبيعات (4101)"), m.sales),
            s.row(QStringLiteral("(-) مردودات مبيعات (4102)"), -m.salesReturns, ReportColours::red),
            s.total(QStringLiteral("صافي المبيعات"), m.netSales, ReportColours::blue),
            s.row(QStringLiteral("إيرادات متنوعة (4103)"), m.miscRevenue, ReportColours::green),
            s.total(QStringLiteral("إجمالي الدخل"), m.totalIncome, ReportColours::blue),
            s.heading(QStringLiteral("التكاليف والمصروفات")),
            s.row(QStringLiteral("تكلفة البضاعة المباعة (5101)"), -m.cogs, ReportColours::red),
            s.row(QStringLiteral("إجمالي المصروفات التشغيلية"), -m.totalExpenses, ReportColours::red),
            s.total(QStringLiteral("صافي الربح"), net, net >= 0 ? ReportColours::green : ReportColours::red)};
}

// Row order follows the arithmetic: current assets and their total, then fixed assets less their
// allowances, then the grand total.
QList<TableRow> assetRows(const Section &s, const FinalAccounts::BalanceSheet &m)
{
    QList<TableRow> rows{s.header(QStringLiteral("الأصول (Assets)")), s.heading(QStringLiteral("أصول متداولة"))};
    for (const FinalAccounts::Line &item : m.currentAssets)
        rows.append(s.row(item.name, item.amount));
    rows.append(s.total(QStringLiteral("إجمالي الأصول المتداولة"), m.totalCurrentAssets, ReportColours::green));
    rows.append(s.heading(QStringLiteral("أصول ثابتة")));
    for (const FinalAccounts::Line &item : m.fixedAssets)
        rows.append(s.row(item.name, item.amount));
    // The allowances follow all the fixed assets as a group. They arrive as positive amounts, so
    // one of 200 is shown as -200 with the "(-)" prefix on its name.
    for (const FinalAccounts::Line &item : m.depAllowances)
        rows.append(s.row(QStringLiteral("(-) ") + item.name, -item.amount, ReportColours::red));
    rows.append(s.total(QStringLiteral("صافي الأصول الثابتة"), m.netFixedAssets, ReportColours::teal));
    rows.append(s.total(QStringLiteral("إجمالي الأصول"), m.totalAssets, ReportColours::blue));
    return rows;
}

// Two groups in one table: the liabilities with their total, then the equity with its own. Their
// combined total is not shown here but in the summary box.
QList<TableRow> liabilityRows(const Section &s, const FinalAccounts::BalanceSheet &m)
{
    QList<TableRow> rows{s.header(QStringLiteral("الخصوم وحقوق الملكية")), s.heading(QStringLiteral("الالتزامات"))};
    for (const FinalAccounts::Line &item : m.liabilities)
        rows.append(s.row(item.name, item.amount));
    if (m.liabilities.isEmpty()) rows.append(s.note(QStringLiteral("لا توجد التزامات")));
    rows.append(s.total(QStringLiteral("إجمالي الالتزامات"), m.totalLiabilities, ReportColours::orange));
    rows.append(s.heading(QStringLiteral("حقوق الملكية")));
    // Capital, drawings and the period's profit are separate fields of the balance sheet, so they
    // are printed even when equityItems is empty.
    rows.append(s.row(QStringLiteral("رأس المال (3001)"), m.capital));
    rows.append(s.row(QStringLiteral("(-) المسحوبات (3004)"), -m.drawings, ReportColours::red));
    rows.append(s.row(QStringLiteral("صافي ربح الفترة الحالية"), m.netProfit, ReportColours::green));
    // Further equity items keep the sign they arrive with. An empty list adds nothing, and no note
    // is needed because the rows above are always present.
    for (const FinalAccounts::Line &item : m.equityItems)
        rows.append(s.row(item.name, item.amount));
    rows.append(s.total(QStringLiteral("إجمالي حقوق الملكية"), m.totalEquity, ReportColours::purple));
    return rows;
}

// Puts the two grand totals one above the other so a reader can compare them. The code does not
// check that they are equal.
ElementPtr summaryBox(const Section &s, const FinalAccounts::BalanceSheet &m)
{
    // Calls finalTableCellRow directly because Section::total would add a background.
    const auto blueTotal = [&](const QString &label, double value) {
        return finalTableCellRow(label, amount(value), s.fonts.regular, s.fonts.bold,
                                 {.color = ReportColours::blue, .isTotal = true});
    };
    ElementPtr totals =
        Pdf::table({blueTotal(QStringLiteral("إجمالي الأصول"), m.totalAssets),
                    blueTotal(QStringLiteral("إجمالي الخصوم وحقوق الملكية"), m.totalLiabilitiesAndEquity)},
                   {.columns = {ColumnWidth::flex(), ColumnWidth::fixed(100)},
                    .borderWidth = 1,
                    .borderColor = ReportColours::blue});
    return box(totals, {.padding = Insets::all(10), .border = Border::all(1.5, ReportColours::blue), .radius = 6});
}

// The accounting header of each statement, the date line the same on all four.
struct Header
{
    // Both members are references, so the Fonts and Identity they name must outlive every call
    // that builds a header.
    const Fonts &fonts;
    const ReportBlocks::Identity &identity;
    // Built once by the caller, so all four pages carry the same date, also when the report is
    // laid out a second time.
    QString dateLine;
    ElementPtr operator()(const QString &title) const
    {
        return ReportBlocks::accountingReportHeader(fonts, identity, title, dateLine);
    }
};

// `stacked`: the balance sheet's two tables one below the other, so that they can continue
// on the next page (side by side they must fit on one).
QByteArray layOut(const Fonts &fonts, const Header &header, const std::optional<QImage> &mark,
                  const FinalAccounts::BalanceSheet &sheet, const FinalAccounts::IncomeStatement &income,
                  const FinalAccounts::ProfitAndLoss &pl, const FinalAccounts::Trading &trading, bool stacked)
{
    // Everything is built afresh on each call, so an attempt that ends in an exception leaves
    // nothing behind for the next one.
    const Section s{fonts};
    Document document(ReportKit::reportPage());
    // The footer lambda holds references, which is sound because save() runs before this function
    // returns.
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(header(QStringLiteral("حساب المتاجر (Trading Account)")));
    document.add(s.statement(tradingRows(s, trading), 100));
    // A break stands between statements, not after the last one, so the report does not end on an
    // empty page.
    document.add(pageBreak());
    document.add(header(QStringLiteral("حساب الأرباح والخسائر")));
    document.add(s.statement(profitAndLossRows(s, pl), 100));
    document.add(pageBreak());
    document.add(header(QStringLiteral("قائمة الدخل (Income Statement)")));
    document.add(s.statement(incomeRows(s, income), 100));
    document.add(pageBreak());
    document.add(header(QStringLiteral("الميزانية العمومية (Balance Sheet)")));
    if (stacked) {
        document.add(s.statement(assetRows(s, sheet), 85));
        document.add(vgap(12));
        document.add(s.statement(liabilityRows(s, sheet), 85));
    } else {
        // The two tables share the width equally after the 12 pt gap. Start alignment keeps the
        // shorter one at the top instead of centring it against the taller.
        document.add(row({expanded(s.statement(assetRows(s, sheet), 85)), hgap(12),
                          expanded(s.statement(liabilityRows(s, sheet), 85))},
                         {.main = MainAlign::Start, .cross = CrossAlign::Start}));
    }
    document.add(vgap(16));
    // Added after either arrangement, so the box follows both tables.
    document.add(summaryBox(s, sheet));
    return document.save();
}

} // namespace

// The statements are taken by value because the coroutine may suspend while the identity loads,
// after the caller's own objects may be gone.
QCoro::Task<QByteArray> AccountingReports::generateFinalReportsPdf(FinalAccounts::BalanceSheet balanceSheet,
                                                                   FinalAccounts::IncomeStatement incomeStatement,
                                                                   FinalAccounts::ProfitAndLoss profitAndLoss,
                                                                   FinalAccounts::Trading tradingAccount)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    // Refers to fonts and identity in this coroutine's frame, so the same header serves both
    // attempts below.
    const Header header{fonts, identity, QStringLiteral("تاريخ التقرير: ") + ReportKit::todayText()};
    const std::optional<QImage> &mark = identity.mark;
    // The side-by-side layout is tried first. Only a PdfLayoutException leads to the second
    // attempt; any other exception leaves the coroutine at once.
    try {
        co_return layOut(fonts, header, mark, balanceSheet, incomeStatement, profitAndLoss, tradingAccount, false);
    } catch (const PdfLayoutException &) {
        // The two balance-sheet tables are too tall for one page side by side.
    }
    // Reached only after the first layout failed. It stands outside the try, so a layout error in
    // the stacked form goes to whoever awaits the task.
    co_return layOut(fonts, header, mark, balanceSheet, incomeStatement, profitAndLoss, tradingAccount, true);
}
