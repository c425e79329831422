// The house treasury statement: every movement given, with an income and an expense column,
// a closing row with the net and the column sums, and the three totals in pounds. The party
// and period lines only label it; nothing is filtered here.
#include "services/pdf/pdf_service.h"
#include "services/reports/statement_blocks.h"

#include "domain/money.h"
#include "domain/printed_statements.h"

using namespace Pdf;
using ReportBlocks::Fonts;

QCoro::Task<QByteArray> PdfService::generatePublishingHouseTreasuryReport(std::optional<QString> clientName,
                                                                          std::optional<QDate> end,
                                                                          std::optional<QDate> start,
                                                                          std::optional<QString> supplierName,
                                                                          QList<HouseTransaction> movements)
{
    const Fonts fonts = Fonts::load();
    const StatementBlocks::Identity identity = co_await StatementBlocks::loadIdentity();
    const PrintedStatements::TreasurySums sums = PrintedStatements::treasurySums(movements);
    const auto money = [](double v) { return Money::fixed(v, 2); };

    QList<QStringList> cells;
    cells.reserve(movements.size() + 1);
    for (const HouseTransaction &m : std::as_const(movements)) {
        const qsizetype blank = m.date.indexOf(QLatin1Char(' '));
        cells.append({blank < 0 ? m.date : m.date.left(blank), m.type, m.description,
                      m.type == QStringLiteral("إيراد") ? money(m.amount) : QString(),
                      m.type == QStringLiteral("مصاريف") ? money(m.amount) : QString()});
    }
    cells.append({QStringLiteral("صافي الرصيد: ") + money(sums.net()), QString(), QString(), money(sums.income),
                  money(sums.expenses)});

    Document document(treasuryPage());
    document.setFooter([&](const Context &c) { return buildFooter(c, fonts.regular, identity.mark); });
    document.add(StatementBlocks::treasuryHeader(fonts, identity, QStringLiteral("كشف حساب خزينة الدار"),
                                                 PrintedStatements::partyText(clientName, supplierName),
                                                 PrintedStatements::periodText(start, end)));
    document.add(StatementBlocks::table(fonts,
                                        {QStringLiteral("التاريخ"), QStringLiteral("النوع"), QStringLiteral("البيان"),
                                         QStringLiteral("إيراد"), QStringLiteral("مصاريف")},
                                        cells, {QColor(0x60, 0x7D, 0x8B), 9, 8}));
    document.add(vgap(10));
    document.add(StatementBlocks::totalsLine(
        fonts, {{QStringLiteral("إجمالي الإيرادات: ") + money(sums.income) + QStringLiteral(" ج.م"), StatementBlocks::green},
                {QStringLiteral("إجمالي المصاريف: ") + money(sums.expenses) + QStringLiteral(" ج.م"), StatementBlocks::red},
                {QStringLiteral("الرصيد الحالي: ") + money(sums.net()) + QStringLiteral(" ج.م"), StatementBlocks::blue}}));
    co_return document.save();
}
