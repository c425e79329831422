/*
 * Derives the statements from the trial balance by scanning its rows afresh for each figure, with
 * no state kept between calls. Accounts are picked by fixed id, or by type, parent and code, and
 * their amounts come from balanceOf as debit minus credit; figures that normally sit on the credit
 * side are negated to read as positive. profitAndLoss builds on tradingAccount, and the income
 * statement and balance sheet take their net profit from it, so the three agree. Row values are
 * read through small accessors that throw when a rule needs a value the reader could not read, so
 * the order of conditions decides what is refused.
 */
#include "domain/final_accounts.h"

#include "models/app_exception.h"

#include <functional>

namespace FinalAccounts {

namespace {

const QString kAssetLabel = QStringLiteral("الأصول");
const QString kLiabilityLabel = QStringLiteral("الخصوم");
const QString kExpenseLabel = QStringLiteral("المصروفات");

// A text a rule reads; one of another kind is refused.
const QString &text(const TrialBalance::Row &row, const QString &value, const char *key)
{
    // The result refers to the row's own string, so it must not outlive the row.
    if (row.notTexts.contains(QLatin1String(key))) throw TrialBalance::notAText(QLatin1String(key));
    return value;
}
const QString &typeOf(const TrialBalance::Row &row)
{
    return text(row, row.type, "type");
}
const QString &codeOf(const TrialBalance::Row &row)
{
    return text(row, row.code, "code");
}
const QString &parentOf(const TrialBalance::Row &row)
{
    return text(row, row.parentId, "parentid");
}

// The amounts of a row whose balance is taken; an unreadable one is refused.
const TrialBalance::Amounts &amountsOf(const TrialBalance::Row &row)
{
    // One unreadable amount refuses the whole row, and the exception names the first.
    if (!row.unreadable.isEmpty()) throw TrialBalance::notANumber(row.unreadable.first());
    return row.amounts;
}

bool isAsset(const QString &type)
{
    return type == kAssetLabel || type == QStringLiteral("0");
}
bool isLiability(const QString &type)
{
    return type == kLiabilityLabel || type == QStringLiteral("1");
}

// The line of a row a list takes: its id and name must be texts.
Line lineOf(const Rows &trialBalance, const TrialBalance::Row &row, double sign)
{
    // The id is checked before its balance is taken, because balanceOf skips rows whose id is no
    // text and would quietly give 0. With sign -1, a debit of 100 and a credit of 400 give a line
    // of 300.
    const QString &id = text(row, row.id, "id");
    return Line{text(row, row.name, "name"), sign * balanceOf(trialBalance, id)};
}

double sumOf(const QList<Line> &lines)
{
    double sum = 0.0;
    for (const Line &line : lines)
        sum += line.amount;
    return sum;
}

// The rows a rule selects, in the trial balance's order, each with sign * bal(id).
QList<Line> listOf(const Rows &trialBalance, const std::function<bool(const TrialBalance::Row &)> &belongs, double sign)
{
    // Each line carries the balance of its whole id, so the totals rely on one row per account:
    // two selected rows sharing an id would each show the combined amount.
    QList<Line> list;
    for (const TrialBalance::Row &row : trialBalance)
        if (belongs(row)) list.append(lineOf(trialBalance, row, sign));
    return list;
}

} // namespace

double balanceOf(const Rows &trialBalance, const QString &accountId)
{
    double balance = 0.0;
    for (const TrialBalance::Row &row : trialBalance) {
        // Rows of other accounts are passed over before their amounts are looked at, so an
        // unreadable amount elsewhere does not stop this balance.
        if (row.id != accountId || row.notTexts.contains(QLatin1String("id"))) continue;
        const TrialBalance::Amounts &amounts = amountsOf(row);
        balance = (balance + amounts.debit) - amounts.credit;
    }
    return balance;
}

Trading tradingAccount(const Rows &trialBalance)
{
    Trading t;
    // Sales with a credit of 1000 have a balance of -1000 and show as 1000; with returns of 100
    // and a cost of 600, net sales are 900 and gross profit 300.
    t.sales = -balanceOf(trialBalance, QLatin1String(salesId));
    t.salesReturns = balanceOf(trialBalance, QLatin1String(salesReturnsId));
    t.cogs = balanceOf(trialBalance, QLatin1String(cogsId));
    t.netSales = t.sales - t.salesReturns;
    t.grossProfit = t.netSales - t.cogs;
    return t;
}

ProfitAndLoss profitAndLoss(const Rows &trialBalance)
{
    ProfitAndLoss pl;
    pl.grossProfit = tradingAccount(trialBalance).grossProfit;
    pl.miscRevenue = -balanceOf(trialBalance, QLatin1String(miscRevenueId));

    // Top-level operating expense accounts with a debit balance; the cost of goods sold has
    // its own line, and a credit or zero balance neither shows nor lowers the total.
    for (const TrialBalance::Row &row : trialBalance) {
        // The type is read on every row but the parent only on expense rows, so an unreadable
        // parent of another type is not refused.
        if (typeOf(row) != kExpenseLabel || !parentOf(row).isEmpty()) continue;
        const QString &id = text(row, row.id, "id");
        // Gross profit has already been reduced by this account; listing it would deduct it twice.
        if (id == QLatin1String(cogsId)) continue;
        const double amount = balanceOf(trialBalance, id);
        // The name is read only for a row that gets listed.
        if (amount > 0) pl.expenses.append(Line{text(row, row.name, "name"), amount});
    }
    pl.totalExpenses = sumOf(pl.expenses);
    // A gross profit of 300 with 50 other revenue and 120 expenses gives 230.
    pl.netProfit = pl.grossProfit + pl.miscRevenue - pl.totalExpenses;
    return pl;
}

IncomeStatement incomeStatement(const Rows &trialBalance)
{
    const Trading trading = tradingAccount(trialBalance);
    const ProfitAndLoss pl = profitAndLoss(trialBalance);
    IncomeStatement s;
    s.sales = trading.sales;
    s.salesReturns = trading.salesReturns;
    s.netSales = trading.netSales;
    s.miscRevenue = pl.miscRevenue;
    // The cost of goods sold is not taken off here, so net profit equals total income less cost
    // and expenses: 950 - 600 - 120 = 230.
    s.totalIncome = trading.netSales + pl.miscRevenue;
    s.cogs = trading.cogs;
    s.expenses = pl.expenses;
    s.totalExpenses = pl.totalExpenses;
    s.netProfit = pl.netProfit;
    return s;
}

BalanceSheet balanceSheet(const Rows &trialBalance)
{
    BalanceSheet b;
    // Every matching row is listed, whatever its amount.
    b.currentAssets = listOf(
        trialBalance,
        [](const TrialBalance::Row &row) {
            // The code is read only once the type matches, so an unreadable code on another type
            // is not refused by this rule.
            return isAsset(typeOf(row)) && codeOf(row).startsWith(QLatin1String("11"));
        },
        1);
    b.fixedAssets = listOf(
        trialBalance,
        [](const TrialBalance::Row &row) {
            if (!isAsset(typeOf(row))) return false;
            const QString &c = codeOf(row);
            // Codes starting with 129 also start with 12; without the exclusion an allowance typed
            // as an asset would be in both lists.
            return c.startsWith(QLatin1String("12")) && !c.startsWith(QLatin1String("129"));
        },
        1);
    // Allowances (code 129...) reduce the fixed assets whatever their type.
    b.depAllowances = listOf(
        trialBalance, [](const TrialBalance::Row &row) { return codeOf(row).startsWith(QLatin1String("129")); }, -1);
    b.liabilities = listOf(
        trialBalance,
        [](const TrialBalance::Row &row) {
            return isLiability(typeOf(row)) && codeOf(row).startsWith(QLatin1String("2"));
        },
        -1);

    b.totalCurrentAssets = sumOf(b.currentAssets);
    // Allowances are listed with their sign turned, so they are subtracted: assets of 1000 and an
    // allowance with a credit of 200 leave 800.
    b.netFixedAssets = sumOf(b.fixedAssets) - sumOf(b.depAllowances);
    b.totalAssets = b.totalCurrentAssets + b.netFixedAssets;
    b.totalLiabilities = sumOf(b.liabilities);
    b.capital = -balanceOf(trialBalance, QLatin1String(capitalId));
    b.drawings = balanceOf(trialBalance, QLatin1String(drawingsId));
    // The period's profit is part of equity: capital 500, drawings 50 and profit 230 give 680.
    b.netProfit = profitAndLoss(trialBalance).netProfit;
    b.totalEquity = b.capital - b.drawings + b.netProfit;
    // Nothing forces this to equal totalAssets; the two sides are summed from different rows and
    // returned as they come.
    b.totalLiabilitiesAndEquity = b.totalLiabilities + b.totalEquity;
    return b;
}

} // namespace FinalAccounts
