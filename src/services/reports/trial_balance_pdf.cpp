// The trial balance report: one row per account and the totals row.
#include "services/reports/accounting_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_colours.h"
#include "services/reports/report_kit.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/trial_balance.h"

using namespace Pdf;
using ReportBlocks::Fonts;

// An unreadable amount prints "-" and adds nothing: the printout never fails on a value.
QCoro::Task<QByteArray> AccountingReports::generateTrialBalancePdf(QList<TrialBalance::Row> rows)
{
    const Fonts fonts = Fonts::load();
    // The rows parameter is a by-value copy held in the coroutine's frame, so the list stays valid
    // while this await is suspended.
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    // A reference into identity, which lives in the frame until the co_return; the footer callback
    // below reads the mark through it.
    const std::optional<QImage> &mark = identity.mark;
    const QString dateLine = QStringLiteral("تاريخ التقرير: ") + ReportKit::todayText();

    const Insets inset = Insets::symmetric(4, 3);
    // Both cell helpers hold fonts and inset by reference, so they may be used only inside this
    // function.
    const auto plain = [&](const QString &value, const QColor &colour = Qt::black) {
        return cell(value, {fonts.regular, 10, colour, TextAlign::Center}, inset);
    };
    const auto bold = [&](const QString &value, const QColor &colour) {
        return cell(value, {fonts.bold, 11, colour, TextAlign::Center}, inset);
    };

    // Columns from the left edge of the table: code, name, debit, credit.
    QList<TableRow> table{ReportBlocks::accountingTableHeaderRow({QStringLiteral("كود"), QStringLiteral("اسم الحساب"),
                                                                  QStringLiteral("مدين"), QStringLiteral("دائن")},
                                                                 fonts.bold)};
    for (const TrialBalance::Row &account : rows) {
        const TrialBalance::Amounts &amounts = account.amounts;
        table.append(TableRow{{plain(account.code), plain(account.name),
                               plain(TrialBalance::printedAmount(amounts.debit), ReportColours::green),
                               plain(TrialBalance::printedAmount(amounts.credit), ReportColours::red)}});
    }
    const TrialBalance::Amounts totals = TrialBalance::totals(rows);
    // The first cell is empty on purpose: the row needs four cells to line up with the code, name,
    // debit and credit columns.
    table.append(TableRow{{plain(QString()), bold(QStringLiteral("الإجمالي"), Qt::black),
                           bold(Money::signedFixed(totals.debit, 2), ReportColours::green),
                           bold(Money::signedFixed(totals.credit, 2), ReportColours::red)},
                          ReportColours::totalBackground});

    Document document(ReportKit::reportPage());
    // The callback captures fonts and mark by reference, so the document has to be saved before
    // this function ends and must not be handed out unsaved.
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
    document.add(ReportBlocks::accountingReportHeader(fonts, identity, QStringLiteral("ميزان المراجعة"), dateLine));
    // The widths follow the column order of the rows: 60 for the code, 90 each for debit and
    // credit, 240 fixed in all, and the name takes what is left. The call is qualified because the
    // local list named table hides the function.
    document.add(Pdf::table(table, {.columns = {ColumnWidth::fixed(60), ColumnWidth::flex(), ColumnWidth::fixed(90),
                                                ColumnWidth::fixed(90)},
                                    .borderWidth = 1,
                                    .borderColor = ReportColours::rule}));
    co_return document.save();
}
