// The final accounts from trial-balance rows: a balanced trial balance of 6550 on each side
// through all four statements, gross and net loss, which rows each list takes, and the
// rows that make a statement fail.
#include "domain/final_accounts.h"
#include "domain/trial_balance.h"
#include "models/app_exception.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QTest>

namespace {

QJsonObject row(const QString &id, const QString &code, const QString &name, const QString &type, double debit,
                double credit, const QString &parent = QString())
{
    return QJsonObject{{"id", id},       {"code", code},     {"name", name},    {"type", type},
                       {"parentid", parent}, {"debit", debit}, {"credit", credit}};
}

const QString kAsset = QStringLiteral("الأصول");
const QString kLiability = QStringLiteral("الخصوم");
const QString kEquity = QStringLiteral("حقوق الملكية");
const QString kRevenue = QStringLiteral("الإيرادات");
const QString kExpense = QStringLiteral("المصروفات");

// Both sides 6550.
QJsonArray balancedTrialBalance()
{
    return QJsonArray{
        row("acc_cash", "1101", "الخزينة", kAsset, 2030, 0),
        row("client_c1", "11030001", "مكتبة النيل", kAsset, 500, 0, "acc_receivable"),
        row("acc_furniture", "1201", "الأثاث", kAsset, 3000, 0),
        row("acc_furniture_dep", "1290", "مجمع إهلاك الأثاث", kAsset, 0, 300),
        row("supplier_s1", "21010001", "مطبعة الأمل", kLiability, 0, 200, "acc_payable"),
        row("acc_capital", "3101", "رأس المال", kEquity, 0, 5000),
        row("acc_drawings", "3102", "المسحوبات", kEquity, 200, 0),
        row("acc_sales", "4101", "المبيعات", kRevenue, 0, 1000),
        row("acc_sales_returns", "4102", "مردودات المبيعات", kRevenue, 100, 0),
        row("acc_misc_revenue", "4201", "إيرادات متنوعة", kRevenue, 0, 50),
        row("acc_cogs", "5101", "تكلفة البضاعة المباعة", kExpense, 600, 0),
        row("acc_general_expense", "6101", "مصروفات عامة", kExpense, 120, 0),
    };
}

QJsonArray resultRows(std::initializer_list<std::pair<const char *, double>> rows)
{
    QJsonArray out;
    for (const auto &[name, amount] : rows)
        out.append(QJsonObject{{"name", QString::fromUtf8(name)}, {"amount", amount}});
    return out;
}

QStringList namesOf(const QJsonValue &rows)
{
    QStringList names;
    for (const QJsonValue &r : rows.toArray())
        names << r.toObject().value("name").toString();
    return names;
}

QList<QJsonObject> objects(const QJsonArray &rows)
{
    QList<QJsonObject> list;
    for (const QJsonValue &r : rows)
        list.append(r.toObject());
    return list;
}

} // namespace

class FinalAccountsTest : public QObject
{
    Q_OBJECT
private slots:
    void balancedTrialBalanceThroughAllFourStatements()
    {
        const QJsonArray tb = balancedTrialBalance();
        const TrialBalance::Amounts totals = TrialBalance::totals(TrialBalance::read(objects(tb)));
        QCOMPARE(totals.debit, 6550.0);
        QCOMPARE(totals.credit, 6550.0);
        QVERIFY(!TrialBalance::imbalance(totals.debit, totals.credit));

        QCOMPARE(FinalAccounts::tradingAccount(tb),
                 (QJsonObject{{"sales", 1000.0}, {"salesReturns", 100.0}, {"netSales", 900.0}, {"cogs", 600.0},
                              {"grossProfit", 300.0}}));

        const QJsonArray expenses = resultRows({{"مصروفات عامة", 120}});
        QCOMPARE(FinalAccounts::profitAndLoss(tb),
                 (QJsonObject{{"grossProfit", 300.0}, {"miscRevenue", 50.0}, {"expenses", expenses},
                              {"totalExpenses", 120.0}, {"netProfit", 230.0}}));

        QCOMPARE(FinalAccounts::incomeStatement(tb),
                 (QJsonObject{{"revenues", QJsonObject{{"sales", 1000.0}, {"salesReturns", 100.0}, {"netSales", 900.0},
                                                       {"miscRevenue", 50.0}, {"totalIncome", 950.0}}},
                              {"costs", QJsonObject{{"cogs", 600.0}}},
                              {"expenses", QJsonObject{{"items", expenses}, {"totalExpenses", 120.0}}},
                              {"netProfit", 230.0}}));

        const QJsonObject sheet = FinalAccounts::balanceSheet(tb);
        QCOMPARE(sheet,
                 (QJsonObject{{"currentAssets", resultRows({{"الخزينة", 2030}, {"مكتبة النيل", 500}})},
                              {"fixedAssets", resultRows({{"الأثاث", 3000}})},
                              {"depAllowances", resultRows({{"مجمع إهلاك الأثاث", 300}})},
                              {"totalCurrentAssets", 2530.0},
                              {"netFixedAssets", 2700.0},
                              {"totalAssets", 5230.0},
                              {"liabilities", resultRows({{"مطبعة الأمل", 200}})},
                              {"totalLiabilities", 200.0},
                              {"capital", 5000.0},
                              {"drawings", 200.0},
                              {"netProfit", 230.0},
                              {"equityItems", QJsonArray()},
                              {"totalEquity", 5030.0},
                              {"totalLiabilitiesAndEquity", 5230.0}}));
        QVERIFY(!TrialBalance::imbalance(sheet.value("totalAssets").toDouble(),
                                         sheet.value("totalLiabilitiesAndEquity").toDouble()));
    }

    void emptyTrialBalanceGivesZerosAndEmptyLists()
    {
        const QJsonArray tb;
        QCOMPARE(FinalAccounts::tradingAccount(tb).value("grossProfit").toDouble(), 0.0);
        const QJsonObject pl = FinalAccounts::profitAndLoss(tb);
        QVERIFY(pl.value("expenses").toArray().isEmpty());
        QCOMPARE(pl.value("netProfit").toDouble(), 0.0);
        const QJsonObject sheet = FinalAccounts::balanceSheet(tb);
        for (const char *list : {"currentAssets", "fixedAssets", "depAllowances", "liabilities", "equityItems"})
            QVERIFY2(sheet.value(list).isArray() && sheet.value(list).toArray().isEmpty(), list);
        QCOMPARE(sheet.value("totalLiabilitiesAndEquity").toDouble(), 0.0);
    }

    void grossAndNetLoss_data()
    {
        QTest::addColumn<QJsonArray>("tb");
        QTest::addColumn<double>("grossProfit");
        QTest::addColumn<double>("netProfit");
        QTest::newRow("gross loss of 150")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 500),
                          row("acc_cogs", "5101", "تكلفة", kExpense, 650, 0)}
            << -150.0 << -150.0;
        QTest::newRow("net loss of 200 after expenses of 50")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 500),
                          row("acc_cogs", "5101", "تكلفة", kExpense, 650, 0),
                          row("acc_rent", "6102", "الإيجار", kExpense, 50, 0)}
            << -150.0 << -200.0;
        QTest::newRow("profit turned into loss by expenses")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 1000),
                          row("acc_cogs", "5101", "تكلفة", kExpense, 600, 0),
                          row("acc_rent", "6102", "الإيجار", kExpense, 450, 0)}
            << 400.0 << -50.0;
        QTest::newRow("two rows of one account add up")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 600),
                          row("acc_sales", "4101", "المبيعات", kRevenue, 0, 400)}
            << 1000.0 << 1000.0;
    }
    void grossAndNetLoss()
    {
        QFETCH(QJsonArray, tb);
        QFETCH(double, grossProfit);
        QFETCH(double, netProfit);
        QCOMPARE(FinalAccounts::tradingAccount(tb).value("grossProfit").toDouble(), grossProfit);
        QCOMPARE(FinalAccounts::profitAndLoss(tb).value("netProfit").toDouble(), netProfit);
        QCOMPARE(FinalAccounts::incomeStatement(tb).value("netProfit").toDouble(), netProfit);
        QCOMPARE(FinalAccounts::balanceSheet(tb).value("netProfit").toDouble(), netProfit);
    }

    // Each row is put beside a sales row and looked for in the lists that could take it.
    void rowsGoToTheirLists_data()
    {
        QTest::addColumn<QJsonObject>("tested");
        QTest::addColumn<QString>("list"); // empty: in no list
        QTest::addColumn<double>("amount");
        QTest::newRow("top-level expense with a debit balance")
            << row("x", "6103", "نثريات", kExpense, 70, 0) << "expenses" << 70.0;
        QTest::newRow("expense under a parent")
            << row("x", "6103", "نثريات", kExpense, 70, 0, "acc_general_expense") << "" << 0.0;
        QTest::newRow("cost of goods sold typed as an expense")
            << row("acc_cogs", "5101", "تكلفة", kExpense, 70, 0) << "" << 0.0;
        QTest::newRow("expense with a credit balance") << row("x", "6103", "نثريات", kExpense, 0, 70) << "" << 0.0;
        QTest::newRow("cost label is no operating expense")
            << row("x", "5102", "تكاليف", QStringLiteral("التكاليف"), 70, 0) << "" << 0.0;
        QTest::newRow("asset 1290 is an allowance") << row("x", "1290", "مجمع", kAsset, 0, 300) << "depAllowances" << 300.0;
        QTest::newRow("asset 1201 is a fixed asset") << row("x", "1201", "سيارات", kAsset, 80, 0) << "fixedAssets" << 80.0;
        QTest::newRow("liability 1290 is an allowance too")
            << row("x", "1290", "مجمع", kLiability, 0, 300) << "depAllowances" << 300.0;
        QTest::newRow("type 0 with 1101 is a current asset") << row("x", "1101", "عهدة", "0", 40, 0) << "currentAssets" << 40.0;
        QTest::newRow("current asset with a credit balance is listed")
            << row("x", "1102", "البنك", kAsset, 0, 40) << "currentAssets" << -40.0;
        QTest::newRow("asset 1301 is in no list") << row("x", "1301", "أخرى", kAsset, 40, 0) << "" << 0.0;
        QTest::newRow("liability 3101 is not listed") << row("x", "3101", "خصم", kLiability, 0, 40) << "" << 0.0;
        QTest::newRow("type 1 with 2101 is a liability") << row("x", "2101", "الموردون", "1", 0, 40) << "liabilities" << 40.0;
    }
    void rowsGoToTheirLists()
    {
        QFETCH(QJsonObject, tested);
        QFETCH(QString, list);
        QFETCH(double, amount);
        const QJsonArray tb{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 1000), tested};
        const QJsonObject pl = FinalAccounts::profitAndLoss(tb);
        const QJsonObject sheet = FinalAccounts::balanceSheet(tb);
        const QString name = tested.value("name").toString();
        for (const QString &candidate : QStringList{"expenses", "currentAssets", "fixedAssets", "depAllowances", "liabilities"}) {
            const QJsonArray rows = (candidate == "expenses" ? pl : sheet).value(candidate).toArray();
            QCOMPARE(namesOf(rows).contains(name), candidate == list);
            if (candidate == list)
                QCOMPARE(rows.at(0).toObject().value("amount").toDouble(), amount);
        }
    }

    void unreadableRowsFail_data()
    {
        QTest::addColumn<QJsonObject>("bad");
        QJsonObject textDebit = row("acc_sales", "4101", "المبيعات", kRevenue, 0, 100);
        textDebit["debit"] = "abc";
        QJsonObject numericType = row("x", "1101", "الخزينة", kAsset, 10, 0);
        numericType["type"] = 0;
        QJsonObject numericCode = row("x", "1101", "الخزينة", kAsset, 10, 0);
        numericCode["code"] = 1101;
        QTest::newRow("debit as text") << textDebit;
        QTest::newRow("type as number") << numericType;
        QTest::newRow("code as number") << numericCode;
    }
    void unreadableRowsFail()
    {
        QFETCH(QJsonObject, bad);
        const QJsonArray tb{bad};
        QVERIFY_THROWS_EXCEPTION(FormatException, FinalAccounts::balanceSheet(tb));
    }

    void absentValuesCountAsZeroAndEmpty()
    {
        const QJsonArray tb{QJsonObject{{"id", "acc_sales"}, {"credit", 80}}, QJsonObject{{"id", "acc_cogs"}}};
        QCOMPARE(FinalAccounts::tradingAccount(tb).value("grossProfit").toDouble(), 80.0);
        QVERIFY(FinalAccounts::balanceSheet(tb).value("currentAssets").toArray().isEmpty());
    }
};

PUBLISHING_TEST(FinalAccountsTest)

class TrialBalanceCardTest : public QObject
{
    Q_OBJECT
private slots:
    void rowAmounts_data()
    {
        QTest::addColumn<QJsonObject>("rowMap");
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::newRow("totals before plain keys")
            << QJsonObject{{"totalDebit", 50}, {"debit", 80}, {"totalcredit", 7}, {"credit", 9}} << 50.0 << 7.0;
        QTest::newRow("lower-case totals") << QJsonObject{{"totaldebit", 12}, {"credit", 3}} << 12.0 << 3.0;
        QTest::newRow("none present") << QJsonObject{{"code", "1101"}} << 0.0 << 0.0;
        QTest::newRow("null falls through") << QJsonObject{{"totalDebit", QJsonValue::Null}, {"debit", 5}} << 5.0 << 0.0;
        QTest::newRow("numeric text") << QJsonObject{{"debit", "12.50"}, {"credit", "-3"}} << 12.5 << -3.0;
    }
    void rowAmounts()
    {
        QFETCH(QJsonObject, rowMap);
        QFETCH(double, debit);
        QFETCH(double, credit);
        const TrialBalance::Row row = TrialBalance::readRow(rowMap);
        const TrialBalance::Amounts &amounts = row.amounts;
        QVERIFY(row.unreadable.isEmpty());
        QCOMPARE(amounts.debit, debit);
        QCOMPARE(amounts.credit, credit);
    }

    void amountThatIsNoNumberIsRecorded()
    {
        const QList<TrialBalance::Row> rows =
            TrialBalance::read({QJsonObject{{"debit", "abc"}}, QJsonObject{{"credit", true}}});
        QCOMPARE(rows.at(0).unreadable, QStringList{"debit"});
        QCOMPARE(rows.at(1).unreadable, QStringList{"credit"});
        QVERIFY(TrialBalance::firstUnreadable(rows));
    }

    void negativeValuesEnterTheTotals()
    {
        const TrialBalance::Amounts totals = TrialBalance::totals(
            TrialBalance::read({QJsonObject{{"debit", -20}, {"credit", 5}}, QJsonObject{{"debit", 100}}}));
        QCOMPARE(totals.debit, 80.0);
        QCOMPARE(totals.credit, 5.0);
    }

    void trialBalanceCard_data()
    {
        QTest::addColumn<double>("debit");
        QTest::addColumn<double>("credit");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("account");
        QTest::newRow("half a piastre is balanced") << 1000.0 << 999.995 << false << "" << "" << "";
        QTest::newRow("one piastre is balanced") << 100.01 << 100.0 << false << "" << "" << "";
        QTest::newRow("sums of tenths are balanced") << (0.1 + 0.2) << 0.3 << false << "" << "" << "";
        QTest::newRow("two piastres short on credit")
            << 1000.0 << 999.98 << true << "0.02 ج.م" << "الجانب الدائن (Credit)" << "أحد الحسابات الدائنة (مثل إيرادات متنوعة)";
        QTest::newRow("150 short on debit")
            << 500.0 << 650.0 << true << "150.00 ج.م" << "الجانب المدين (Debit)" << "أحد الحسابات المدينة (مثل مصروفات متنوعة)";
    }
    void trialBalanceCard()
    {
        QFETCH(double, debit);
        QFETCH(double, credit);
        QFETCH(bool, shown);
        QFETCH(QString, amount);
        QFETCH(QString, side);
        QFETCH(QString, account);
        const std::optional<TrialBalance::Imbalance> card = TrialBalance::imbalance(debit, credit);
        QCOMPARE(card.has_value(), shown);
        if (!card) return;
        QCOMPARE(card->amountText(), amount);
        QCOMPARE(TrialBalance::Card::sideText(*card), side);
        const QString plainAmount = amount.chopped(4);
        QCOMPARE(TrialBalance::Card::suggestion(*card),
                 "يجب مراجعة آخر قيود اليومية المدخلة والتأكد من أن كل قيد متوازن داخلياً. لتحقيق التوازن فورياً، يجب إضافة مبلغ "
                     + plainAmount + " ج.م إلى " + account + " أو التحقق من حساب الأرباح والخسائر.");
    }

    void balanceSheetCard_data()
    {
        QTest::addColumn<double>("assets");
        QTest::addColumn<double>("liabilitiesAndEquity");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("half a piastre is balanced") << 10000.0 << 9999.995 << false << "" << "";
        QTest::newRow("assets above by 200")
            << 10000.0 << 9800.0 << true << "الخصوم وحقوق الملكية"
            << "3. في حال استمرار الخطأ، يجب إضافة قيد تسوية بقيمة 200.00 ج.م في حقوق الملكية (مثل حساب الأرباح).";
        QTest::newRow("assets below by 200")
            << 9800.0 << 10000.0 << true << "الأصول"
            << "3. في حال استمرار الخطأ، يجب إضافة قيد تسوية بقيمة 200.00 ج.م في الأصول (مثل حساب البنك أو العهد).";
    }
    void balanceSheetCard()
    {
        QFETCH(double, assets);
        QFETCH(double, liabilitiesAndEquity);
        QFETCH(bool, shown);
        QFETCH(QString, side);
        QFETCH(QString, lastLine);
        const std::optional<TrialBalance::Imbalance> card = TrialBalance::imbalance(assets, liabilitiesAndEquity);
        QCOMPARE(card.has_value(), shown);
        if (!card) return;
        QCOMPARE(card->amountText(), QStringLiteral("200.00 ج.م"));
        QCOMPARE(TrialBalance::BalanceSheetCard::sideText(*card), side);
        const QStringList lines = TrialBalance::BalanceSheetCard::suggestion(*card).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[1], QStringLiteral("2. تحقق من ترحيل \"صافي ربح الفترة\" بشكل صحيح إلى الميزانية."));
        QCOMPARE(lines[2], lastLine);
    }
};

PUBLISHING_TEST(TrialBalanceCardTest)

#include "final_accounts_test.moc"
