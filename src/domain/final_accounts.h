#pragma once
// The final accounts, computed from the trial balance's rows as TrialBalance::read gives
// them (one per account with its id, code, name, type, parent and amounts). Nothing is
// rounded here; the screen and the printed report show these figures as they are.
//
// A rule refuses a value it reads that the reader could not read: an unreadable debit or
// credit of a row whose balance it takes, a type, code or parent of another kind than text,
// or a listed row whose id or name is no text. It throws FormatException naming the value
// ("Trial-balance \"debit\" is not a number"); a value no rule reads is not looked at.
#include "domain/trial_balance.h"

#include <QList>
#include <QString>

namespace FinalAccounts {

using Rows = QList<TrialBalance::Row>;

// The server's own accounts that the statements look up by id.
inline constexpr const char *salesId = "acc_sales";
inline constexpr const char *salesReturnsId = "acc_sales_returns";
inline constexpr const char *cogsId = "acc_cogs";
inline constexpr const char *miscRevenueId = "acc_misc_revenue";
inline constexpr const char *capitalId = "acc_capital";
inline constexpr const char *drawingsId = "acc_drawings";

// An account listed in a statement.
struct Line
{
    QString name;
    double amount = 0;
    friend bool operator==(const Line &, const Line &) = default;
};

struct Trading
{
    double sales = 0; // - bal(sales)
    double salesReturns = 0; // bal(sales returns)
    double netSales = 0; // sales - salesReturns
    double cogs = 0; // bal(cost of goods sold)
    double grossProfit = 0; // netSales - cogs
    friend bool operator==(const Trading &, const Trading &) = default;
};

struct ProfitAndLoss
{
    double grossProfit = 0;
    double miscRevenue = 0; // - bal(miscellaneous revenue)
    QList<Line> expenses; // top-level operating expense accounts with a debit balance
    double totalExpenses = 0;
    double netProfit = 0; // grossProfit + miscRevenue - totalExpenses
    friend bool operator==(const ProfitAndLoss &, const ProfitAndLoss &) = default;
};

struct IncomeStatement
{
    double sales = 0;
    double salesReturns = 0;
    double netSales = 0;
    double miscRevenue = 0;
    double totalIncome = 0; // netSales + miscRevenue
    double cogs = 0;
    QList<Line> expenses; // as in the profit and loss (the screen and the print list none)
    double totalExpenses = 0;
    double netProfit = 0;
    friend bool operator==(const IncomeStatement &, const IncomeStatement &) = default;
};

struct BalanceSheet
{
    QList<Line> currentAssets; // amount bal(id)
    QList<Line> fixedAssets; // amount bal(id)
    QList<Line> depAllowances; // amount - bal(id)
    double totalCurrentAssets = 0;
    double netFixedAssets = 0; // fixed assets less allowances
    double totalAssets = 0;
    QList<Line> liabilities; // amount - bal(id)
    double totalLiabilities = 0;
    double capital = 0; // - bal(capital)
    double drawings = 0; // bal(drawings)
    double netProfit = 0;
    QList<Line> equityItems; // always empty; the screen and the print list it all the same
    double totalEquity = 0; // capital - drawings + netProfit
    double totalLiabilitiesAndEquity = 0;
    friend bool operator==(const BalanceSheet &, const BalanceSheet &) = default;
};

// Debit minus credit over every row with this id, in row order (0 when there is none).
double balanceOf(const Rows &trialBalance, const QString &accountId);

Trading tradingAccount(const Rows &trialBalance);
ProfitAndLoss profitAndLoss(const Rows &trialBalance);
IncomeStatement incomeStatement(const Rows &trialBalance);
BalanceSheet balanceSheet(const Rows &trialBalance);

} // namespace FinalAccounts
