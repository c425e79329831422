// The bank statement: the rows given with their kind of operation, party, statement and a
// deposit or withdrawal, a closing row with the net of those rows and the two totals the
// screen passed, and the totals line with the balance of the whole account.
#include "domain/list_filters.h"
#include "services/reports/report_kit.h"
#include "services/reports/statement_blocks.h"
#include "services/reports/statement_reports.h"

#include "domain/bank_statement.h"
#include "domain/money.h"
#include "domain/palette.h"
#include "domain/printed_statements.h"

using namespace Pdf;
using ReportBlocks::Fonts;

// A missing code is looked up as an empty string. The report's rows go through the same
// printedTypeLabel, so both give one wording for a code.
QString StatementReports::translateBankType(const std::optional<QString> &code)
{
    return BankStatement::printedTypeLabel(code.value_or(QString()));
}

// Withdrawals come before deposits in the parameter list, and both are doubles, so swapped
// arguments would compile without complaint. Neither total nor the balance is computed from the
// rows.
QCoro::Task<QByteArray> StatementReports::generateBankReport(std::optional<QString> clientName,
                                                             std::optional<QDate> end, std::optional<QDate> start,
                                                             std::optional<QString> supplierName,
                                                             QList<BankStatementRow> rows, double balance,
                                                             double withdrawals, double deposits)
{
    const Fonts fonts = Fonts::load();
    const StatementBlocks::Identity identity = co_await StatementBlocks::loadIdentity();
    const auto money = [](double v) { return Money::signedFixed(v, 2); };

    QList<QStringList> cells;
    // One place more than the rows, for the closing row.
    cells.reserve(rows.size() + 1);
    for (const BankStatementRow &r : std::as_const(rows)) {
        // A debit is a deposit and a credit a withdrawal. An amount of zero or less leaves its
        // cell blank, so a debit of 250 with a credit of 0 fills only the deposit column. The memo
        // stands in when the statement is empty.
        cells.append({Filters::dayText(r.date), BankStatement::printedTypeLabel(r.referenceType), r.offsetAccountName,
                      r.statement.isEmpty() ? r.memo : r.statement, r.debit > 0 ? money(r.debit) : QString(),
                      r.credit > 0 ? money(r.credit) : QString()});
    }
    // The net comes from the passed totals: deposits of 1000 and withdrawals of 300 give 700. It
    // sits in the date column, and the blanks keep both totals under their own columns.
    cells.append({QStringLiteral("صافي الرصيد: ") + money(deposits - withdrawals), QString(), QString(),
                  QStringLiteral("الإجمالي"), money(deposits), money(withdrawals)});

    Document document(ReportKit::treasuryPage());
    document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, identity.mark); });
    document.add(StatementBlocks::treasuryHeader(fonts, identity, QStringLiteral("كشف حساب البنك"),
                                                 PrintedStatements::partyText(clientName, supplierName),
                                                 PrintedStatements::periodText(start, end)));
    // The six titles must stay in the order of the cells built above, since they are matched by
    // position.
    document.add(
        StatementBlocks::table(fonts,
                               {QStringLiteral("التاريخ"), QStringLiteral("نوع العملية"), QStringLiteral("الطرف"),
                                QStringLiteral("البيان"), QStringLiteral("إيداع"), QStringLiteral("سحب")},
                               cells, {QColor(Palette::blueGrey), 9, 8}));
    document.add(vgap(10));
    // The balance is printed as passed and may differ from the net in the closing row.
    document.add(StatementBlocks::totalsLine(
        fonts,
        {{QStringLiteral("إجمالي الإيداعات: ") + money(deposits) + QStringLiteral(" ج.م"), StatementBlocks::green},
         {QStringLiteral("إجمالي السحوبات: ") + money(withdrawals) + QStringLiteral(" ج.م"), StatementBlocks::red},
         {QStringLiteral("الرصيد الحالي: ") + money(balance) + QStringLiteral(" ج.م"), StatementBlocks::blue}}));
    co_return document.save();
}
