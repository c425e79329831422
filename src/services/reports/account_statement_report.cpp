// The account statement of clients or suppliers: the three balances the screen computed in
// a box, then one row per movement in a debit or credit column by its kind, and a totals row
// of those columns. Rows of several currencies get their totals once per currency.
#include "services/pdf/pdf_service.h"
#include "services/reports/statement_blocks.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/printed_statements.h"

using namespace Pdf;
using ReportBlocks::Fonts;

namespace {
QString beforeBlank(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

QString textOf(const QJsonValue &value)
{
    if (value.isString()) return value.toString();
    if (value.isDouble()) return Money::plain(value.toDouble(), 6);
    if (value.isBool()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}
} // namespace

ElementPtr PdfService::buildSummaryItem(const Font &bold, const QColor &colour, const Font &regular,
                                        const QString &label, double amount)
{
    return column({text(label, {regular, 10, Qt::black, TextAlign::Center}),
                   text(Money::fixed(amount, 0), {bold, 14, colour, TextAlign::Center})});
}

QCoro::Task<QByteArray> PdfService::generatePublishingClientTreasuryReport(std::optional<QString> partyName,
                                                                           std::optional<QString> currency,
                                                                           QList<QJsonObject> rows, double credit,
                                                                           double debit, double balance)
{
    const Fonts fonts = Fonts::load();
    const StatementBlocks::Identity identity = co_await StatementBlocks::loadIdentity();
    // The balances are in the currency of the rows they add up, when no currency was chosen.
    const QString label = QStringLiteral(" (")
                          + PartyStatement::totalsCurrency(PrintedStatements::currencies(rows), currency)
                          + QLatin1Char(')');
    // Rows of several currencies: every amount carries its currency and every total is given
    // once per currency, since one sum over them means nothing.
    const bool mixed = PrintedStatements::currencies(rows).size() > 1;

    QList<QStringList> cells;
    cells.reserve(rows.size() + 1);
    for (const QJsonObject &r : std::as_const(rows)) {
        const QJsonValue amountValue = r.value(QStringLiteral("amount"));
        const double value = amountValue.isDouble() ? amountValue.toDouble() : 0;
        const QString amount =
            mixed ? PrintedStatements::figure(value, PrintedStatements::currencyOf(r)) : Money::fixed(value, 0);
        const PrintedStatements::Column side = PrintedStatements::columnOf(r.value(QStringLiteral("type")).toString());
        cells.append({beforeBlank(textOf(r.value(QStringLiteral("date")))), textOf(r.value(QStringLiteral("client"))),
                      textOf(r.value(QStringLiteral("desc"))),
                      side == PrintedStatements::Column::Debit ? amount : QString(),
                      side == PrintedStatements::Column::Credit ? amount : QString()});
    }
    if (mixed) {
        for (const PrintedStatements::CurrencySums &c : PrintedStatements::accountSumsByCurrency(rows))
            cells.append({QStringLiteral("الإجمالي"), QString(), QString(),
                          PrintedStatements::figure(c.sums.debit, c.currency),
                          PrintedStatements::figure(c.sums.credit, c.currency)});
    } else {
        const PrintedStatements::Sums sums = PrintedStatements::accountSums(rows);
        cells.append({QStringLiteral("الإجمالي"), QString(), QString(), Money::fixed(sums.debit, 0),
                      Money::fixed(sums.credit, 0)});
    }

    QList<ElementPtr> items;
    if (mixed) {
        QList<ElementPtr> debits, credits, balances;
        for (const PartyStatement::CurrencyTotals &c : PrintedStatements::accountBoxByCurrency(rows)) {
            const double net = c.totals.balance();
            debits.append(text(PrintedStatements::figure(c.totals.dueToUs, c.currency),
                               {fonts.bold, 14, StatementBlocks::green, TextAlign::Center}));
            credits.append(text(PrintedStatements::figure(c.totals.dueFromUs, c.currency),
                                {fonts.bold, 14, StatementBlocks::red, TextAlign::Center}));
            balances.append(
                text(PrintedStatements::figure(net, c.currency),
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
                                  debit),
                 buildSummaryItem(fonts.bold, StatementBlocks::red, fonts.regular, QStringLiteral("دائن") + label,
                                  credit),
                 buildSummaryItem(fonts.bold, balance >= 0 ? StatementBlocks::green : StatementBlocks::red,
                                  fonts.regular, QStringLiteral("الرصيد النهائي") + label, balance)};
    }

    Document document(documentPage());
    document.setFooter([&](const Context &c) { return buildFooter(c, fonts.regular, identity.mark); });
    document.add(StatementBlocks::companyLine(fonts, identity, 55));
    document.add(row({text(QStringLiteral("كشف حساب"), {fonts.bold, 12}),
                      text(partyName ? *partyName : QStringLiteral("كافة العملاء"), {fonts.bold, 11}),
                      text(QStringLiteral("التاريخ: ") + todayText(), {fonts.regular, 10})},
                     {.main = MainAlign::SpaceBetween, .cross = CrossAlign::Center}));
    document.add(vgap(8));
    document.add(box(row(items, {.main = MainAlign::SpaceAround, .cross = CrossAlign::Center}),
                     {.padding = Insets::all(6), .border = Border::all(1, QColor(Palette::faint)), .radius = 5}));
    document.add(vgap(8));
    document.add(StatementBlocks::table(fonts,
                                        {QStringLiteral("التاريخ"), QStringLiteral("اسم العميل"),
                                         QStringLiteral("البيان"), QStringLiteral("مدين"), QStringLiteral("دائن")},
                                        cells, {QColor(Palette::deepOrange), 10, 9}));
    co_return document.save();
}
