// The accounting statistics report: four count boxes and one row per account with its
// nature, its movements and its current balance in whole pounds.
#include "services/reports/accounting_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/accounting_statistics.h"
#include "domain/palette.h"

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {

// One count box of the report.
ElementPtr buildWhiteStatBox(const QString &label, const QString &value, const Font &regular, const Font &bold)
{
    ElementPtr content = column({text(label, {regular, 9, ReportKit::secondaryTextColor(), TextAlign::Center}), vgap(4),
                                 text(value, {bold, 18, Qt::black, TextAlign::Center})});
    // Wrapping the box in expanded lets the four boxes share the width of the row that holds them,
    // so none needs a width of its own.
    return expanded(box(content, {.padding = Insets::symmetric(8, 10),
                                  .margin = Insets::symmetric(4, 0),
                                  .background = QColor(Qt::white),
                                  .border = Border::all(0.8, QColor(Palette::border)),
                                  .radius = 6}));
}

} // namespace

// The rows are taken by value because this is a coroutine: a reference to the caller's list could
// dangle once the co_await below suspends. The three counts are printed as passed and are not
// checked against each other or against the rows.
QCoro::Task<QByteArray> AccountingReports::generateAccountingStatisticsPdf(QList<AccountingStatistics::Row> rows,
                                                                           int automatedCount, int manualCount,
                                                                           int totalCount)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    // This refers into identity, which stays in the coroutine frame until the function ends, so
    // the footer can use it while the document is saved.
    const std::optional<QImage> &mark = identity.mark;
    const ElementPtr header =
        ReportBlocks::listReportHeader(fonts, identity, QStringLiteral("إحصائيات الحسابات والقيود"),
                                       QStringLiteral("ملخص الحسابات النشطة وحركة القيود"));

    // The active accounts figure is the number of rows, so an empty list prints 0 there while the
    // other three boxes still show the caller's counts.
    const ElementPtr boxes =
        row({buildWhiteStatBox(QStringLiteral("إجمالي القيود"), QString::number(totalCount), fonts.regular, fonts.bold),
             buildWhiteStatBox(QStringLiteral("الحسابات النشطة"), QString::number(rows.size()), fonts.regular,
                               fonts.bold),
             buildWhiteStatBox(QStringLiteral("قيود يدوية"), QString::number(manualCount), fonts.regular, fonts.bold),
             buildWhiteStatBox(QStringLiteral("قيود تلقائية"), QString::number(automatedCount), fonts.regular,
                               fonts.bold)},
            {.main = MainAlign::Start, .cross = CrossAlign::Center});

    const auto headerCell = [&](const QString &title) {
        return cell(title, {fonts.bold, 10, Qt::white, TextAlign::Center}, Insets::all(5));
    };
    const auto bodyCell = [&](const QString &value) {
        return cell(value, {fonts.regular, 9, Qt::black, TextAlign::Center}, Insets::all(5));
    };
    // Columns from the left edge of the table: name, code, nature, movements, balance.
    QList<TableRow> table{TableRow{{headerCell(QStringLiteral("اسم الحساب")), headerCell(QStringLiteral("الكود")),
                                    headerCell(QStringLiteral("الطبيعة")), headerCell(QStringLiteral("عدد الحركات")),
                                    headerCell(QStringLiteral("الرصيد الحالي"))},
                                   QColor(Palette::orange),
                                   true}};
    // Rows keep the caller's order. Each gives five cells in the order of the header titles, and
    // an empty list leaves a table with only its header. The balance arrives as finished text and
    // is not formatted here.
    for (const AccountingStatistics::Row &account : rows) {
        // Every kind that is not a debit one prints as credit here.
        table.append(TableRow{{bodyCell(account.name), bodyCell(account.code),
                               bodyCell(AccountingStatistics::printedNature(account)),
                               bodyCell(QString::number(account.movements)), bodyCell(account.balanceText)}});
    }

    Document document(ReportKit::reportPage());
    // The lambda holds fonts and mark by reference, so the document has to be saved before this
    // function's locals go away.
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(header);
    document.add(vgap(18));
    document.add(boxes);
    document.add(vgap(20));
    document.add(text(QStringLiteral("تفاصيل نشاط الحسابات والأرصدة اللحظية"),
                      {fonts.bold, 14, QColor(Palette::darkBar), TextAlign::Start}));
    document.add(vgap(8));
    // The Pdf qualifier is needed because the local list named table hides the function. Widths go
    // by position and must follow the cell order: the shares add up to 8.9, so the name column
    // gets 3 / 8.9, about a third of the width.
    document.add(Pdf::table(table, {.columns = {ColumnWidth::flex(3), ColumnWidth::flex(1.2), ColumnWidth::flex(1.2),
                                                ColumnWidth::flex(1.5), ColumnWidth::flex(2)},
                                    .borderWidth = 1,
                                    .borderColor = QColor(Palette::divider)}));
    co_return document.save();
}
