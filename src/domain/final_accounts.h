#pragma once
// The final accounts, computed from the server's trial-balance rows (one object per account
// with "id", "code", "name", "type", "parentid", "debit" and "credit"). Nothing is rounded
// here; the screens and the printed report read the results by their keys.
//
// A row that a rule reads must hold numbers under "debit"/"credit" and texts under "type",
// "code" and "parentid" (absent counts as 0 or ""); anything else throws FormatException.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace FinalAccounts {

// The server's own accounts that the statements look up by id.
inline constexpr const char *salesId = "acc_sales";
inline constexpr const char *salesReturnsId = "acc_sales_returns";
inline constexpr const char *cogsId = "acc_cogs";
inline constexpr const char *miscRevenueId = "acc_misc_revenue";
inline constexpr const char *capitalId = "acc_capital";
inline constexpr const char *drawingsId = "acc_drawings";

// Debit minus credit over every row with this id (0 when there is none).
double balanceOf(const QJsonArray &trialBalance, const QString &accountId);

// "sales", "salesReturns", "netSales", "cogs", "grossProfit".
QJsonObject tradingAccount(const QJsonArray &trialBalance);
// "grossProfit", "miscRevenue", "expenses" (rows {"name", "amount"}), "totalExpenses",
// "netProfit".
QJsonObject profitAndLoss(const QJsonArray &trialBalance);
// "revenues" {"sales", "salesReturns", "netSales", "miscRevenue", "totalIncome"},
// "costs" {"cogs"}, "expenses" {"items", "totalExpenses"}, "netProfit".
QJsonObject incomeStatement(const QJsonArray &trialBalance);
// "currentAssets", "fixedAssets", "depAllowances", "totalCurrentAssets", "netFixedAssets",
// "totalAssets", "liabilities", "totalLiabilities", "capital", "drawings", "netProfit",
// "equityItems" (always empty), "totalEquity", "totalLiabilitiesAndEquity".
QJsonObject balanceSheet(const QJsonArray &trialBalance);

} // namespace FinalAccounts
