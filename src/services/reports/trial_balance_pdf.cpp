// The trial balance report, and the two blocks every accounting report shares: the report
// header (company name and logo, title, date line) and the orange header row of its tables.
#include "services/pdf/pdf_service.h"
#include "services/reports/report_blocks.h"
#include "services/reports/report_colours.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/trial_balance.h"

using namespace Pdf;
using ReportBlocks::Fonts;

ElementPtr PdfService::buildFinalReportHeader(const Font &bold, const QString &companyName, const QString &dateLine,
                                              const Font &regular, const std::optional<QImage> &logo, bool nameBold,
                                              int nameSize, const QString &title)
{
    return column({
        row({text(companyName, {nameBold ? bold : regular, double(nameSize), Qt::black, TextAlign::Center}),
             image(logo, 55, 55)},
            {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Start}),
        text(title, {bold, 16, Qt::black, TextAlign::Center}),
        text(dateLine, {regular, 11, secondaryTextColor(), TextAlign::Center}),
        vgap(10),
    });
}

TableRow PdfService::finalTableHeaderRow(const QStringList &headers, const Font &bold)
{
    TableRow header{.background = QColor(Palette::orange)};
    for (const QString &title : headers)
        header.cells.append(cell(title, {bold, 11, Qt::white, TextAlign::Center}, Insets::all(4)));
    return header;
}

// An unreadable amount prints "-" and adds nothing: the printout never fails on a value.
QCoro::Task<QByteArray> PdfService::generateTrialBalancePdf(QList<TrialBalance::Row> rows)
{
    const Fonts fonts = Fonts::load();
    const ReportBlocks::Identity identity = co_await ReportBlocks::loadIdentity();
    const QString &companyName = identity.companyName;
    const std::optional<QImage> &logo = identity.logo;
    const std::optional<QImage> &mark = identity.mark;
    const int nameSize = identity.nameSize;
    const bool nameBold = identity.nameBold;
    const QString dateLine = QStringLiteral("تاريخ التقرير: ") + todayText();

    const Insets inset = Insets::symmetric(4, 3);
    const auto plain = [&](const QString &value, const QColor &colour = Qt::black) {
        return cell(value, {fonts.regular, 10, colour, TextAlign::Center}, inset);
    };
    const auto bold = [&](const QString &value, const QColor &colour) {
        return cell(value, {fonts.bold, 11, colour, TextAlign::Center}, inset);
    };

    // Columns from the left edge of the table: code, name, debit, credit.
    QList<TableRow> table{finalTableHeaderRow({QStringLiteral("كود"), QStringLiteral("اسم الحساب"),
                                               QStringLiteral("مدين"), QStringLiteral("دائن")},
                                              fonts.bold)};
    for (const TrialBalance::Row &account : rows) {
        const TrialBalance::Amounts &amounts = account.amounts;
        table.append(TableRow{{plain(account.code), plain(account.name),
                               plain(TrialBalance::printedAmount(amounts.debit), ReportColours::green),
                               plain(TrialBalance::printedAmount(amounts.credit), ReportColours::red)}});
    }
    const TrialBalance::Amounts totals = TrialBalance::totals(rows);
    table.append(TableRow{{plain(QString()), bold(QStringLiteral("الإجمالي"), Qt::black),
                           bold(Money::signedFixed(totals.debit, 2), ReportColours::green),
                           bold(Money::signedFixed(totals.credit, 2), ReportColours::red)},
                          ReportColours::totalBackground});

    Document document(reportPage());
    document.setFooter([&](const Context &c) { return buildFooter(c, fonts.regular, mark); });
    document.add(buildFinalReportHeader(fonts.bold, companyName, dateLine, fonts.regular, logo, nameBold, nameSize,
                                        QStringLiteral("ميزان المراجعة")));
    document.add(Pdf::table(table, {.columns = {ColumnWidth::fixed(60), ColumnWidth::flex(), ColumnWidth::fixed(90),
                                                ColumnWidth::fixed(90)},
                                    .borderWidth = 1,
                                    .borderColor = ReportColours::rule}));
    co_return document.save();
}
