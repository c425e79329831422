#include "domain/final_accounts.h"

#include "models/app_exception.h"

#include <QJsonValue>
#include <functional>

namespace FinalAccounts {

namespace {

const QString kAssetLabel = QStringLiteral("الأصول");
const QString kLiabilityLabel = QStringLiteral("الخصوم");
const QString kExpenseLabel = QStringLiteral("المصروفات");

QJsonObject rowAt(const QJsonArray &rows, qsizetype i)
{
    const QJsonValue value = rows.at(i);
    if (!value.isObject())
        throw FormatException(QStringLiteral("Trial-balance row %1 is not an object").arg(i));
    return value.toObject();
}

double number(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    if (value.isUndefined() || value.isNull())
        return 0;
    if (!value.isDouble())
        throw FormatException(QStringLiteral("Trial-balance \"%1\" is not a number").arg(key));
    return value.toDouble();
}

QString text(const QJsonObject &row, const QString &key)
{
    const QJsonValue value = row.value(key);
    if (value.isUndefined() || value.isNull())
        return QString();
    if (!value.isString())
        throw FormatException(QStringLiteral("Trial-balance \"%1\" is not a text").arg(key));
    return value.toString();
}

// The id of a row that a list takes.
QString listedId(const QJsonObject &row)
{
    const QJsonValue value = row.value(QStringLiteral("id"));
    if (!value.isString())
        throw FormatException(QStringLiteral("Trial-balance \"id\" is not a text"));
    return value.toString();
}

bool isAsset(const QString &type) { return type == kAssetLabel || type == QStringLiteral("0"); }
bool isLiability(const QString &type) { return type == kLiabilityLabel || type == QStringLiteral("1"); }

QJsonObject resultRow(const QJsonObject &row, double amount)
{
    return QJsonObject{{QStringLiteral("name"), text(row, QStringLiteral("name"))},
                       {QStringLiteral("amount"), amount}};
}

double sumOf(const QJsonArray &resultRows)
{
    double sum = 0.0;
    for (const QJsonValue &row : resultRows)
        sum += row.toObject().value(QStringLiteral("amount")).toDouble();
    return sum;
}

// The rows a rule selects, in the trial balance's order, each with amount(sign * bal(id)).
QJsonArray listOf(const QJsonArray &trialBalance, const std::function<bool(const QJsonObject &)> &belongs,
                  double sign)
{
    QJsonArray list;
    for (qsizetype i = 0; i < trialBalance.size(); ++i) {
        const QJsonObject row = rowAt(trialBalance, i);
        if (belongs(row))
            list.append(resultRow(row, sign * balanceOf(trialBalance, listedId(row))));
    }
    return list;
}

} // namespace

double balanceOf(const QJsonArray &trialBalance, const QString &accountId)
{
    double balance = 0.0;
    for (qsizetype i = 0; i < trialBalance.size(); ++i) {
        const QJsonObject row = rowAt(trialBalance, i);
        if (row.value(QStringLiteral("id")) != QJsonValue(accountId))
            continue;
        balance = (balance + number(row, QStringLiteral("debit"))) - number(row, QStringLiteral("credit"));
    }
    return balance;
}

QJsonObject tradingAccount(const QJsonArray &trialBalance)
{
    const double sales = -balanceOf(trialBalance, QLatin1String(salesId));
    const double salesReturns = balanceOf(trialBalance, QLatin1String(salesReturnsId));
    const double cogs = balanceOf(trialBalance, QLatin1String(cogsId));
    const double netSales = sales - salesReturns;
    return QJsonObject{{QStringLiteral("sales"), sales},
                       {QStringLiteral("salesReturns"), salesReturns},
                       {QStringLiteral("netSales"), netSales},
                       {QStringLiteral("cogs"), cogs},
                       {QStringLiteral("grossProfit"), netSales - cogs}};
}

QJsonObject profitAndLoss(const QJsonArray &trialBalance)
{
    const double grossProfit = tradingAccount(trialBalance).value(QStringLiteral("grossProfit")).toDouble();
    const double miscRevenue = -balanceOf(trialBalance, QLatin1String(miscRevenueId));

    // Top-level operating expense accounts with a debit balance; the cost of goods sold has
    // its own line, and a credit or zero balance neither shows nor lowers the total.
    QJsonArray expenses;
    for (qsizetype i = 0; i < trialBalance.size(); ++i) {
        const QJsonObject row = rowAt(trialBalance, i);
        if (text(row, QStringLiteral("type")) != kExpenseLabel || !text(row, QStringLiteral("parentid")).isEmpty())
            continue;
        const QString id = listedId(row);
        if (id == QLatin1String(cogsId))
            continue;
        const double amount = balanceOf(trialBalance, id);
        if (amount > 0)
            expenses.append(resultRow(row, amount));
    }
    const double totalExpenses = sumOf(expenses);
    return QJsonObject{{QStringLiteral("grossProfit"), grossProfit},
                       {QStringLiteral("miscRevenue"), miscRevenue},
                       {QStringLiteral("expenses"), expenses},
                       {QStringLiteral("totalExpenses"), totalExpenses},
                       {QStringLiteral("netProfit"), grossProfit + miscRevenue - totalExpenses}};
}

QJsonObject incomeStatement(const QJsonArray &trialBalance)
{
    const QJsonObject trading = tradingAccount(trialBalance);
    const QJsonObject pl = profitAndLoss(trialBalance);
    const double netSales = trading.value(QStringLiteral("netSales")).toDouble();
    const double miscRevenue = pl.value(QStringLiteral("miscRevenue")).toDouble();
    const QJsonObject revenues{{QStringLiteral("sales"), trading.value(QStringLiteral("sales"))},
                               {QStringLiteral("salesReturns"), trading.value(QStringLiteral("salesReturns"))},
                               {QStringLiteral("netSales"), netSales},
                               {QStringLiteral("miscRevenue"), miscRevenue},
                               {QStringLiteral("totalIncome"), netSales + miscRevenue}};
    const QJsonObject costs{{QStringLiteral("cogs"), trading.value(QStringLiteral("cogs"))}};
    const QJsonObject expenses{{QStringLiteral("items"), pl.value(QStringLiteral("expenses"))},
                               {QStringLiteral("totalExpenses"), pl.value(QStringLiteral("totalExpenses"))}};
    return QJsonObject{{QStringLiteral("revenues"), revenues},
                       {QStringLiteral("costs"), costs},
                       {QStringLiteral("expenses"), expenses},
                       {QStringLiteral("netProfit"), pl.value(QStringLiteral("netProfit"))}};
}

QJsonObject balanceSheet(const QJsonArray &trialBalance)
{
    auto type = [](const QJsonObject &row) { return text(row, QStringLiteral("type")); };
    auto code = [](const QJsonObject &row) { return text(row, QStringLiteral("code")); };

    // Every matching row is listed, whatever its amount.
    const QJsonArray currentAssets = listOf(
        trialBalance, [&](const QJsonObject &row) { return isAsset(type(row)) && code(row).startsWith(QLatin1String("11")); },
        1);
    const QJsonArray fixedAssets = listOf(
        trialBalance,
        [&](const QJsonObject &row) {
            const QString c = code(row);
            return isAsset(type(row)) && c.startsWith(QLatin1String("12")) && !c.startsWith(QLatin1String("129"));
        },
        1);
    // Allowances (code 129...) reduce the fixed assets whatever their type.
    const QJsonArray allowances =
        listOf(trialBalance, [&](const QJsonObject &row) { return code(row).startsWith(QLatin1String("129")); }, -1);
    const QJsonArray liabilities = listOf(
        trialBalance, [&](const QJsonObject &row) { return isLiability(type(row)) && code(row).startsWith(QLatin1String("2")); },
        -1);

    const double totalCurrentAssets = sumOf(currentAssets);
    const double netFixedAssets = sumOf(fixedAssets) - sumOf(allowances);
    const double totalAssets = totalCurrentAssets + netFixedAssets;
    const double totalLiabilities = sumOf(liabilities);
    const double capital = -balanceOf(trialBalance, QLatin1String(capitalId));
    const double drawings = balanceOf(trialBalance, QLatin1String(drawingsId));
    const double netProfit = profitAndLoss(trialBalance).value(QStringLiteral("netProfit")).toDouble();
    const double totalEquity = capital - drawings + netProfit;
    return QJsonObject{{QStringLiteral("currentAssets"), currentAssets},
                       {QStringLiteral("fixedAssets"), fixedAssets},
                       {QStringLiteral("depAllowances"), allowances},
                       {QStringLiteral("totalCurrentAssets"), totalCurrentAssets},
                       {QStringLiteral("netFixedAssets"), netFixedAssets},
                       {QStringLiteral("totalAssets"), totalAssets},
                       {QStringLiteral("liabilities"), liabilities},
                       {QStringLiteral("totalLiabilities"), totalLiabilities},
                       {QStringLiteral("capital"), capital},
                       {QStringLiteral("drawings"), drawings},
                       {QStringLiteral("netProfit"), netProfit},
                       {QStringLiteral("equityItems"), QJsonArray()},
                       {QStringLiteral("totalEquity"), totalEquity},
                       {QStringLiteral("totalLiabilitiesAndEquity"), totalLiabilities + totalEquity}};
}

} // namespace FinalAccounts
