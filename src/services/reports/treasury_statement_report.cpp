// The house treasury statement: every movement given, with an income and an expense column,
// a closing row with the net and the column sums, and the three totals in the movements'
// currency (once per currency when they hold several). The party and period lines only label it;
// nothing is filtered here.
#include "domain/list_filters.h"
#include "services/reports/report_kit.h"
#include "services/reports/statement_blocks.h"
#include "services/reports/statement_reports.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/printed_statements.h"

using namespace Pdf;
using ReportBlocks::Fonts;

QCoro::Task<QByteArray> StatementReports::generatePublishingHouseTreasuryReport(std::optional<QString> clientName,
                                                                                std::optional<QDate> end,
                                                                                std::optional<QDate> start,
                                                                                std::optional<QString> supplierName,
                                                                                QList<HouseTransaction> movements)
{
    const Fonts fonts = Fonts::load();
    const StatementBlocks::Identity identity = co_await StatementBlocks::loadIdentity();
    const auto money = [](double v) { return Money::signedFixed(v, 2); };
    // Movements of several currencies: every amount carries its currency and the closing row
    // and the totals line are given once per currency, since one sum over them means nothing.
    const bool mixed = PrintedStatements::currencies(movements).size() > 1;
    const auto amountOf = [&](const HouseTransaction &m) {
        return mixed ? PrintedStatements::figure(m.amount, PartyStatement::currencyOf(m.currencyName), 2)
                     : money(m.amount);
    };
    QList<PrintedStatements::CurrencyTreasurySums> groups;
    if (mixed)
        groups = PrintedStatements::treasurySumsByCurrency(movements);
    else
        groups = {{PartyStatement::totalsCurrency(PrintedStatements::currencies(movements), std::nullopt),
                   PrintedStatements::treasurySums(movements)}};

    QList<QStringList> cells;
    cells.reserve(movements.size() + groups.size());
    for (const HouseTransaction &m : std::as_const(movements)) {
        cells.append({Filters::dayText(m.date), m.type, m.description,
                      m.type == QStringLiteral("إيراد") ? amountOf(m) : QString(),
                      m.type == QStringLiteral("مصاريف") ? amountOf(m) : QString()});
    }
    for (const PrintedStatements::CurrencyTreasurySums &g : std::as_const(groups)) {
        const auto sum = [&](double v) { return mixed ? PrintedStatements::figure(v, g.currency, 2) : money(v); };
        cells.append({QStringLiteral("صافي الرصيد: ") + sum(g.sums.net()), QString(), QString(), sum(g.sums.income),
                      sum(g.sums.expenses)});
    }

    Document document(ReportKit::treasuryPage());
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, identity.mark); });
    document.add(StatementBlocks::treasuryHeader(fonts, identity, QStringLiteral("كشف حساب خزينة الدار"),
                                                 PrintedStatements::partyText(clientName, supplierName),
                                                 PrintedStatements::periodText(start, end)));
    document.add(StatementBlocks::table(fonts,
                                        {QStringLiteral("التاريخ"), QStringLiteral("النوع"), QStringLiteral("البيان"),
                                         QStringLiteral("إيراد"), QStringLiteral("مصاريف")},
                                        cells, {QColor(Palette::blueGrey), 9, 8}));
    document.add(vgap(10));
    for (const PrintedStatements::CurrencyTreasurySums &g : std::as_const(groups)) {
        const QString suffix = QLatin1Char(' ') + g.currency;
        document.add(StatementBlocks::totalsLine(
            fonts, {{QStringLiteral("إجمالي الإيرادات: ") + money(g.sums.income) + suffix, StatementBlocks::green},
                    {QStringLiteral("إجمالي المصاريف: ") + money(g.sums.expenses) + suffix, StatementBlocks::red},
                    {QStringLiteral("الرصيد الحالي: ") + money(g.sums.net()) + suffix, StatementBlocks::blue}}));
    }
    co_return document.save();
}
