// The general journal report: one row per line of each entry, then the totals row.
#include "domain/list_filters.h"
#include "services/reports/accounting_reports.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_kit.h"

#include "domain/journal_rules.h"
#include "domain/money.h"
#include "domain/palette.h"
#include "domain/trial_balance.h"

using namespace Pdf;
using ReportBlocks::Fonts;

// Draws the general journal as a PDF table, with a totals row at the end and a footer on the
// pages. The coroutine first gathers the fonts, the company identity and the date line. The
// drawing sits in a lambda that captures by value all it needs from the coroutine, and
// ReportKit::drawn takes it and gives back the bytes. The two dates only label the report: no
// entry is filtered by them here, so the caller passes entries already chosen for the period.
QCoro::Task<QByteArray> AccountingReports::generateJournalPdf(QList<Account> accounts, std::optional<QDate> endDate,
                                                              QList<JournalEntry> entries,
                                                              std::optional<QDate> startDate)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    QString dateLine = QStringLiteral("تاريخ التقرير: ") + ReportKit::todayText();
    // periodText takes the start first, while this method's own parameters name the end first.
    // Both have the same type, so a swapped call would still compile. With an empty period the
    // line carries the report date alone.
    const QString period = JournalRules::periodText(startDate, endDate);
    if (!period.isEmpty()) dateLine += QStringLiteral("   |   الفترة: ") + period;

    // A year's journal runs to a thousand pages: drawn off the interface thread.
    std::function<QByteArray()> draw = [fonts, identity, dateLine, accounts = std::move(accounts),
                                        entries = std::move(entries)]() {
        // The lambda is not mutable, so its captures are const here and the loops below read the
        // lists without detaching them. This reference points into the captured identity and is
        // valid while the lambda lives.
        const std::optional<QImage> &mark = identity.mark;
        const QColor green{Palette::green}, red{Palette::red};
        const Insets inset = Insets::symmetric(4, 3);
        const auto plain = [&](const QString &value, const QColor &colour = Qt::black) {
            return cell(value, {fonts.regular, 10, colour, TextAlign::Center}, inset);
        };
        const auto bold = [&](const QString &value, const QColor &colour) {
            return cell(value, {fonts.bold, 11, colour, TextAlign::Center}, inset);
        };

        // Columns from the left edge of the table: date, statement, account, debit, credit.
        QList<TableRow> table{
            ReportBlocks::accountingTableHeaderRow({QStringLiteral("التاريخ"), QStringLiteral("البيان"),
                                                    QStringLiteral("الحساب"), QStringLiteral("مدين"),
                                                    QStringLiteral("دائن")},
                                                   fonts.bold)};
        for (const JournalEntry &entry : entries) {
            // Worked out once for the entry and repeated on each of its rows. An entry without
            // items adds no row.
            const QString day = Filters::dayText(entry.date);
            for (const JournalItem &line : entry.items) {
                QString account = JournalRules::accountName(accounts, line.accountId);
                // The memo goes in brackets on a second line of the account cell, which makes the
                // row taller.
                if (line.memo) account += QStringLiteral("\n(") + *line.memo + QLatin1Char(')');
                // The cells follow the order of the header titles above and of the column widths
                // given to the table below; a change to one needs the same change in the others.
                table.append(TableRow{{plain(day), plain(entry.description), plain(account),
                                       plain(TrialBalance::printedAmount(line.debit), green),
                                       plain(TrialBalance::printedAmount(line.credit), red)}});
            }
        }
        // Summed from the entries themselves, not from the printed amounts. With no entries the
        // table still has its header and totals rows.
        const JournalRules::Totals totals = JournalRules::totals(entries);
        table.append(TableRow{{plain(QString()), bold(QStringLiteral("الإجمالي"), Qt::black), plain(QString()),
                               bold(Money::signedFixed(totals.debit, 2), green),
                               bold(Money::signedFixed(totals.credit, 2), red)},
                              QColor(Palette::shade)});

        Document document(ReportKit::reportPage());
        // The footer captures by reference, which holds because save() runs before the lambda's
        // locals go.
        document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, mark); });
        document.add(
            ReportBlocks::accountingReportHeader(fonts, identity, QStringLiteral("دفتر اليومية العامة"), dateLine));
        // Date, debit and credit take 80 + 85 + 85 = 250 pt; the statement and account columns
        // share what is left of the page width.
        document.add(Pdf::table(table, {.columns = {ColumnWidth::fixed(80), ColumnWidth::flex(), ColumnWidth::flex(),
                                                    ColumnWidth::fixed(85), ColumnWidth::fixed(85)},
                                        .borderWidth = 1,
                                        .borderColor = QColor(Palette::divider)}));
        return document.save();
    };
    co_return co_await ReportKit::drawn(std::move(draw));
}
