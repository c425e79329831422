// The account statement of clients or suppliers as the screen shows it: the screen's three
// balances in a box, then one row per movement in a debit or credit column by the cards'
// rule, and a totals row that adds up those columns. Rows of several currencies get their totals
// once per currency.
#include "domain/list_filters.h"
#include "services/reports/report_kit.h"
#include "services/reports/statement_blocks.h"
#include "services/reports/statement_reports.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/printed_statements.h"

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {
// One item of the balance box: the label over the whole amount.
ElementPtr buildSummaryItem(const Font &bold, const QColor &colour, const Font &regular, const QString &label,
                            double amount)
{
    return column({text(label, {regular, 10, Qt::black, TextAlign::Center}),
                   text(Money::signedFixed(amount, 0), {bold, 14, colour, TextAlign::Center})});
}

// One row per movement, its amount in the debit or credit column, then the totals row (one per
// currency when the rows are of several).
QList<QStringList> statementCells(const PartyStatement::Statement &statement, bool mixed)
{
    QList<QStringList> cells;
    cells.reserve(statement.rows.size() + 1);
    for (qsizetype i = 0; i < statement.rows.size(); ++i) {
        const PartyStatement::Row &r = statement.rows.at(i);
        const QString amount = mixed ? PrintedStatements::figure(r.amount, PartyStatement::currencyOf(r.currencyName))
                                     : Money::signedFixed(r.amount, 0);
        // The column of the cards' rule, so that the totals row adds up what the columns hold.
        const bool debit = PartyStatement::isDebit(r);
        cells.append({Filters::dayText(r.date), statement.partyNames.value(i), r.description,
                      debit ? amount : QString(), debit ? QString() : amount});
    }
    // The totals row adds up what the columns above it show, signs kept.
    if (mixed) {
        for (const PartyStatement::CurrencyTotals &c : PartyStatement::columnTotalsByCurrency(statement.rows))
            cells.append({QStringLiteral("الإجمالي"), QString(), QString(),
                          PrintedStatements::figure(c.totals.dueToUs, c.currency),
                          PrintedStatements::figure(c.totals.dueFromUs, c.currency)});
    } else {
        const PartyStatement::Totals columns = PartyStatement::columnTotals(statement.rows);
        cells.append({QStringLiteral("الإجمالي"), QString(), QString(), Money::signedFixed(columns.dueToUs, 0),
                      Money::signedFixed(columns.dueFromUs, 0)});
    }
    return cells;
}

// The balance box's three items: debit, credit and final balance, each once per currency when
// the rows are of several.
QList<ElementPtr> statementBalanceItems(const Fonts &fonts, const PartyStatement::Statement &statement,
                                        const std::optional<QString> &currency, bool mixed)
{
    // The balances are in the currency of the rows they add up, when no currency was chosen.
    const QString label =
        QStringLiteral(" (") + PartyStatement::totalsCurrency(statement.currencies(), currency) + QLatin1Char(')');
    const PartyStatement::Totals &totals = statement.totals;
    QList<ElementPtr> items;
    if (mixed) {
        QList<ElementPtr> debits, credits, balances;
        for (const PartyStatement::CurrencyTotals &c : std::as_const(statement.byCurrency)) {
            const double net = c.totals.balance();
            debits.append(text(PrintedStatements::figure(c.totals.dueToUs, c.currency),
                               {fonts.bold, 14, StatementBlocks::green, TextAlign::Center}));
            credits.append(text(PrintedStatements::figure(c.totals.dueFromUs, c.currency),
                                {fonts.bold, 14, StatementBlocks::red, TextAlign::Center}));
            balances.append(
                text(PrintedStatements::figure(PartyStatement::shownBalance(statement.side, net), c.currency),
                     {fonts.bold, 14, net >= 0 ? StatementBlocks::green : StatementBlocks::red, TextAlign::Center}));
        }
        const auto item = [&](const QString &caption, QList<ElementPtr> figures) {
            figures.prepend(text(caption, {fonts.regular, 10, Qt::black, TextAlign::Center}));
            return column(figures);
        };
        items = {item(QStringLiteral("مدين"), debits), item(QStringLiteral("دائن"), credits),
                 item(QStringLiteral("الرصيد النهائي"), balances)};
    } else {
        items = {buildSummaryItem(fonts.bold, StatementBlocks::green, fonts.regular, QStringLiteral("مدين") + label,
                                  totals.dueToUs),
                 buildSummaryItem(fonts.bold, StatementBlocks::red, fonts.regular, QStringLiteral("دائن") + label,
                                  totals.dueFromUs),
                 buildSummaryItem(fonts.bold, totals.balance() >= 0 ? StatementBlocks::green : StatementBlocks::red,
                                  fonts.regular, QStringLiteral("الرصيد النهائي") + label,
                                  PartyStatement::shownBalance(statement.side, totals.balance()))};
    }
    return items;
}

} // namespace

QCoro::Task<QByteArray> StatementReports::generatePublishingClientTreasuryReport(std::optional<QString> partyName,
                                                                                 std::optional<QString> currency,
                                                                                 PartyStatement::Statement statement)
{
    const Fonts fonts = Fonts::load();
    const StatementBlocks::Identity identity = co_await StatementBlocks::loadIdentity();
    // Every client's statement runs to thousands of pages: drawn off the interface thread.
    std::function<QByteArray()> draw = [fonts, identity, partyName = std::move(partyName),
                                        currency = std::move(currency), statement = std::move(statement)]() {
        // Rows of several currencies: every amount carries its currency and every total is given
        // once per currency, since one sum over them means nothing.
        const bool mixed = statement.byCurrency.size() > 1;

        const QList<QStringList> cells = statementCells(statement, mixed);
        const QList<ElementPtr> items = statementBalanceItems(fonts, statement, currency, mixed);

        Document document(ReportKit::documentPage());
        document.setFooter([&](const Context &c) { return ReportBlocks::pageFooter(c, fonts.regular, identity.mark); });
        document.add(StatementBlocks::companyLine(fonts, identity, 55));
        document.add(row({text(QStringLiteral("كشف حساب"), {fonts.bold, 12}),
                          text(partyName ? *partyName : QStringLiteral("كافة العملاء"), {fonts.bold, 11}),
                          text(QStringLiteral("التاريخ: ") + ReportKit::todayText(), {fonts.regular, 10})},
                         {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}));
        document.add(vgap(8));
        document.add(box(row(items, {.main = MainAlign::SpaceAround, .cross = CrossAlign::Center}),
                         {.padding = Insets::all(6), .border = Border::all(1, QColor(Palette::faint)), .radius = 5}));
        document.add(vgap(8));
        document.add(StatementBlocks::table(fonts,
                                            {QStringLiteral("التاريخ"), QStringLiteral("اسم العميل"),
                                             QStringLiteral("البيان"), QStringLiteral("مدين"), QStringLiteral("دائن")},
                                            cells, {QColor(Palette::deepOrange), 10, 9}));
        return document.save();
    };
    co_return co_await ReportKit::drawn(std::move(draw));
}
