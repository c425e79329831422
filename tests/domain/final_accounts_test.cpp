// The final accounts from the trial balance read once: a balanced trial balance of 6550 on
// each side through all four statements, gross and net loss, which rows each list takes, and
// the unreadable values that make a statement fail.
#include "domain/final_accounts.h"
#include "domain/trial_balance.h"
#include "models/app_exception.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QTest>

namespace {

// Checks the final accounts, and the trial-balance arithmetic below them, against figures worked
// by hand. JSON rows built by row() pass through read() into TrialBalance::read, and the rows that
// come back feed the trading account, profit and loss, income statement and balance sheet. The
// second class tests the reading of debit and credit itself, then the imbalance between two totals
// and the Arabic texts of the two cards built from it. Each _data slot fills a table, and QtTest
// runs the slot of the same name once for every row in it. The tests share only constants and
// helpers, so they do not depend on their order.
QJsonObject row(const QString &id, const QString &code, const QString &name, const QString &type, double debit,
                double credit, const QString &parent = QString())
{
    // The parentid key is present even for a top-level account, where it holds an empty text.
    // Tests that need a key to be absent build their QJsonObject directly.
    return QJsonObject{{"id", id},           {"code", code},   {"name", name},    {"type", type},
                       {"parentid", parent}, {"debit", debit}, {"credit", credit}};
}

// Account types as the rows carry them. The type field also occurs as "0" and "1" in the list
// tests below, so these labels are not the only spelling the statements accept.
const QString kAsset = QStringLiteral("الأصول");
const QString kLiability = QStringLiteral("الخصوم");
const QString kEquity = QStringLiteral("حقوق الملكية");
const QString kRevenue = QStringLiteral("الإيرادات");
const QString kExpense = QStringLiteral("المصروفات");

// Both sides 6550.
QJsonArray balancedTrialBalance()
{
    // Debits are 2030 + 500 + 3000 + 200 + 100 + 600 + 120 and credits 300 + 200 + 5000 + 1000 +
    // 50. Changing one amount means changing its opposite side and the expected figures of every
    // statement it enters.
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

using FinalAccounts::Line;

// The answer read once, as the store reads it.
FinalAccounts::Rows read(const QJsonArray &answer)
{
    // The reader takes a list of objects, not a JSON array. An element that is no object would
    // become an empty object here instead of being dropped.
    QList<QJsonObject> list;
    for (const QJsonValue &r : answer)
        list.append(r.toObject());
    return TrialBalance::read(list);
}

// Reduces a statement list to its names, in order, so that a test can ask whether an account was
// listed without knowing its amount.
QStringList namesOf(const QList<Line> &lines)
{
    QStringList names;
    for (const Line &line : lines)
        names << line.name;
    return names;
}

} // namespace

// QtTest finds the private slots through the meta-object. That needs Q_OBJECT here and the moc
// include at the end of the file, because the class is defined in a .cpp.
class FinalAccountsTest : public QObject
{
    Q_OBJECT
private slots:
    void balancedTrialBalanceThroughAllFourStatements()
    {
        // One set of rows serves all four statements, so a disagreement between them can only come
        // from their own rules.
        const FinalAccounts::Rows tb = read(balancedTrialBalance());
        const TrialBalance::Amounts totals = TrialBalance::totals(tb);
        QCOMPARE(totals.debit, 6550.0);
        QCOMPARE(totals.credit, 6550.0);
        // An empty optional means that the two sides agree.
        QVERIFY(!TrialBalance::imbalance(totals.debit, totals.credit));

        // Net sales are 1000 - 100 = 900, and gross profit is 900 - 600 = 300. The extra
        // parentheses keep the commas of the braced value from splitting the macro's arguments.
        QCOMPARE(FinalAccounts::tradingAccount(tb), (FinalAccounts::Trading{1000, 100, 900, 600, 300}));

        // Cost of goods sold is also typed as an expense but is missing here, since its 600 has
        // already reduced the gross profit. Listing it would deduct it twice.
        const QList<Line> expenses{{"مصروفات عامة", 120}};
        // Gross profit 300 plus other revenue 50 less expenses 120 gives 230.
        QCOMPARE(FinalAccounts::profitAndLoss(tb), (FinalAccounts::ProfitAndLoss{300, 50, expenses, 120, 230}));

        // This statement reaches the same 230 by another path: 900 + 50 = 950 total revenue, less
        // cost 600 and expenses 120.
        QCOMPARE(FinalAccounts::incomeStatement(tb),
                 (FinalAccounts::IncomeStatement{1000, 100, 900, 50, 950, 600, expenses, 120, 230}));

        const FinalAccounts::BalanceSheet sheet = FinalAccounts::balanceSheet(tb);
        // Fixed assets are 3000 less the allowance of 300, so 2700, and with 2530 current assets
        // the total is 5230. Equity is 5000 - 200 + 230 = 5030, and the supplier's 200 brings the
        // other side to 5230. Drawings lower equity through their own field, not as an equity
        // item. The designated names must stay in the order in which the struct declares them.
        QCOMPARE(sheet, (FinalAccounts::BalanceSheet{.currentAssets = {{"الخزينة", 2030}, {"مكتبة النيل", 500}},
                                                     .fixedAssets = {{"الأثاث", 3000}},
                                                     .depAllowances = {{"مجمع إهلاك الأثاث", 300}},
                                                     .totalCurrentAssets = 2530,
                                                     .netFixedAssets = 2700,
                                                     .totalAssets = 5230,
                                                     .liabilities = {{"مطبعة الأمل", 200}},
                                                     .totalLiabilities = 200,
                                                     .capital = 5000,
                                                     .drawings = 200,
                                                     .netProfit = 230,
                                                     .equityItems = {},
                                                     .totalEquity = 5030,
                                                     .totalLiabilitiesAndEquity = 5230}));
        // The sheet balances only because the net profit of 230 enters equity. Without it the two
        // sides would be 5230 and 5000.
        QVERIFY(!TrialBalance::imbalance(sheet.totalAssets, sheet.totalLiabilitiesAndEquity));
    }

    void emptyTrialBalanceGivesZerosAndEmptyLists()
    {
        // No rows at all is valid input: the statements return their default values and do not
        // throw.
        const FinalAccounts::Rows tb;
        QCOMPARE(FinalAccounts::tradingAccount(tb), FinalAccounts::Trading{});
        QCOMPARE(FinalAccounts::profitAndLoss(tb), FinalAccounts::ProfitAndLoss{});
        QCOMPARE(FinalAccounts::incomeStatement(tb), FinalAccounts::IncomeStatement{});
        QCOMPARE(FinalAccounts::balanceSheet(tb), FinalAccounts::BalanceSheet{});
    }

    void grossAndNetLoss_data()
    {
        // QFETCH finds a column by its name and type, so a change here must be repeated in the
        // test slot.
        QTest::addColumn<QJsonArray>("answer");
        QTest::addColumn<double>("grossProfit");
        QTest::addColumn<double>("netProfit");
        // 500 - 650 = -150. With no operating expenses, the net result equals the gross one.
        QTest::newRow("gross loss of 150") << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 500),
                                                         row("acc_cogs", "5101", "تكلفة", kExpense, 650, 0)}
                                           << -150.0 << -150.0;
        // The gross loss of 150 grows by the rent of 50 to -200, so a loss keeps its sign through
        // the later steps.
        QTest::newRow("net loss of 200 after expenses of 50")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 500),
                          row("acc_cogs", "5101", "تكلفة", kExpense, 650, 0),
                          row("acc_rent", "6102", "الإيجار", kExpense, 50, 0)}
            << -150.0 << -200.0;
        // 1000 - 600 = 400 gross, then 400 - 450 = -50 net. The sign may change between the two
        // figures.
        QTest::newRow("profit turned into loss by expenses")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 1000),
                          row("acc_cogs", "5101", "تكلفة", kExpense, 600, 0),
                          row("acc_rent", "6102", "الإيجار", kExpense, 450, 0)}
            << 400.0 << -50.0;
        // Both rows have the id acc_sales, and 600 + 400 = 1000 shows that they are summed. Taking
        // just the first or the last match would give 600 or 400.
        QTest::newRow("two rows of one account add up")
            << QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 600),
                          row("acc_sales", "4101", "المبيعات", kRevenue, 0, 400)}
            << 1000.0 << 1000.0;
    }
    void grossAndNetLoss()
    {
        QFETCH(QJsonArray, answer);
        QFETCH(double, grossProfit);
        QFETCH(double, netProfit);
        const FinalAccounts::Rows tb = read(answer);
        QCOMPARE(FinalAccounts::tradingAccount(tb).grossProfit, grossProfit);
        // Three statements report a net profit, and all must give the same figure, loss or not.
        QCOMPARE(FinalAccounts::profitAndLoss(tb).netProfit, netProfit);
        QCOMPARE(FinalAccounts::incomeStatement(tb).netProfit, netProfit);
        QCOMPARE(FinalAccounts::balanceSheet(tb).netProfit, netProfit);
    }

    // Each row is put beside a sales row and looked for in the lists that could take it.
    void rowsGoToTheirLists_data()
    {
        QTest::addColumn<QJsonObject>("tested");
        QTest::addColumn<QString>("list"); // empty: in no list
        QTest::addColumn<double>("amount");
        // The text in the list column must match one of the names paired with the lists in the
        // test slot. A misspelt one would match no candidate.
        QTest::newRow("top-level expense with a debit balance")
            << row("x", "6103", "نثريات", kExpense, 70, 0) << "expenses" << 70.0;
        // Same account as above but with a parent, and that alone keeps it out of the expenses.
        // The balance sheet differs: the client and supplier rows of the big example have parents
        // and are listed.
        QTest::newRow("expense under a parent")
            << row("x", "6103", "نثريات", kExpense, 70, 0, "acc_general_expense") << "" << 0.0;
        // The id acc_cogs decides here, although type and debit would otherwise make it an
        // operating expense.
        QTest::newRow("cost of goods sold typed as an expense")
            << row("acc_cogs", "5101", "تكلفة", kExpense, 70, 0) << "" << 0.0;
        // An expense is listed for a debit balance, so 70 on the credit side puts it in no list.
        QTest::newRow("expense with a credit balance") << row("x", "6103", "نثريات", kExpense, 0, 70) << "" << 0.0;
        // The type label must be the expense label itself. This similar one does not count.
        QTest::newRow("cost label is no operating expense")
            << row("x", "5102", "تكاليف", QStringLiteral("التكاليف"), 70, 0) << "" << 0.0;
        // An allowance is measured on its credit side, so a credit of 300 is listed as a positive
        // 300, which the sheet then subtracts from the fixed assets.
        QTest::newRow("asset 1290 is an allowance")
            << row("x", "1290", "مجمع", kAsset, 0, 300) << "depAllowances" << 300.0;
        QTest::newRow("asset 1201 is a fixed asset")
            << row("x", "1201", "سيارات", kAsset, 80, 0) << "fixedAssets" << 80.0;
        // Code 1290 outweighs the liability type. Every list is checked, so this row also proves
        // that the account is not repeated among the liabilities.
        QTest::newRow("liability 1290 is an allowance too")
            << row("x", "1290", "مجمع", kLiability, 0, 300) << "depAllowances" << 300.0;
        // The text "0" in the type field is treated as an asset, just like the Arabic label.
        QTest::newRow("type 0 with 1101 is a current asset")
            << row("x", "1101", "عهدة", "0", 40, 0) << "currentAssets" << 40.0;
        // Assets are measured as debit less credit: 0 - 40 = -40. An overdrawn account stays among
        // the assets with a negative amount and does not move to the liabilities.
        QTest::newRow("current asset with a credit balance is listed")
            << row("x", "1102", "البنك", kAsset, 0, 40) << "currentAssets" << -40.0;
        QTest::newRow("asset 1301 is in no list") << row("x", "1301", "أخرى", kAsset, 40, 0) << "" << 0.0;
        // Being typed as a liability is not enough; the code has to fit as well, as 2101 does in
        // the next row.
        QTest::newRow("liability 3101 is not listed") << row("x", "3101", "خصم", kLiability, 0, 40) << "" << 0.0;
        // Liabilities are measured as credit less debit: 40 - 0 = 40. The text "1" stands in for
        // the Arabic label.
        QTest::newRow("type 1 with 2101 is a liability")
            << row("x", "2101", "الموردون", "1", 0, 40) << "liabilities" << 40.0;
    }
    void rowsGoToTheirLists()
    {
        QFETCH(QJsonObject, tested);
        QFETCH(QString, list);
        QFETCH(double, amount);
        // The sales row lands in none of the five lists, so a listed tested row is the first and
        // only line of its list.
        const FinalAccounts::Rows tb =
            read(QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 1000), tested});
        const FinalAccounts::ProfitAndLoss pl = FinalAccounts::profitAndLoss(tb);
        const FinalAccounts::BalanceSheet sheet = FinalAccounts::balanceSheet(tb);
        const QString name = tested.value("name").toString();
        // The names on the left are what the list column refers to. A new list in a statement
        // needs a pair here before any row can expect it.
        const QList<std::pair<QString, QList<Line>>> lists{{"expenses", pl.expenses},
                                                           {"currentAssets", sheet.currentAssets},
                                                           {"fixedAssets", sheet.fixedAssets},
                                                           {"depAllowances", sheet.depAllowances},
                                                           {"liabilities", sheet.liabilities}};
        for (const auto &[candidate, lines] : lists) {
            // Presence and absence are both checked. With an empty list column no candidate
            // matches, so the name must be missing everywhere.
            QCOMPARE(namesOf(lines).contains(name), candidate == list);
            // at(0) is in range, because a failed QCOMPARE above would already have left the
            // function if the expected list had no such line.
            if (candidate == list) QCOMPARE(lines.at(0).amount, amount);
        }
    }

    // A value a statement reads that the reader could not read fails the statement, naming
    // it; one that no statement reads is not looked at.
    void unreadableValuesFailTheStatementsThatReadThem_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("id");
        // The message is compared in full, so it must name the key that was replaced.
        QTest::addColumn<QString>("failure"); // of the balance sheet; empty: it passes
        // Kept apart from the balance-sheet failure because the trading account reads fewer
        // accounts: a bad sales value stops both, a bad asset value just the sheet.
        QTest::addColumn<bool>("tradingFails");
        // The balance sheet fails on a sales amount too, since its net profit is worked out from
        // sales.
        QTest::newRow("sales debit as text") << "debit" << QJsonValue("abc") << "acc_sales"
                                             << "Trial-balance \"debit\" is not a number" << true;
        QTest::newRow("sales credit as a flag") << "credit" << QJsonValue(true) << "acc_sales"
                                                << "Trial-balance \"credit\" is not a number" << true;
        QTest::newRow("listed asset's debit as text") << "debit" << QJsonValue("abc") << "x"
                                                      << "Trial-balance \"debit\" is not a number" << false;
        // The text "0" is an accepted type, but the JSON number 0 is not: texts are not converted
        // from numbers.
        QTest::newRow("type as number") << "type" << QJsonValue(0) << "x"
                                        << "Trial-balance \"type\" is not a text" << false;
        QTest::newRow("code as number") << "code" << QJsonValue(1101) << "x"
                                        << "Trial-balance \"code\" is not a text" << false;
        QTest::newRow("listed name as number") << "name" << QJsonValue(5) << "x"
                                               << "Trial-balance \"name\" is not a text" << false;
        QTest::newRow("listed id as number") << "id" << QJsonValue(7) << "x"
                                             << "Trial-balance \"id\" is not a text" << false;
        // The parent matters for expenses, not for assets, so a numeric parentid on an asset goes
        // unnoticed.
        QTest::newRow("parent of an asset is read by no rule") << "parentid" << QJsonValue(1) << "x"
                                                               << "" << false;
    }
    void unreadableValuesFailTheStatementsThatReadThem()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, id);
        QFETCH(QString, failure);
        QFETCH(bool, tradingFails);
        // The row starts out valid, and one key is then overwritten. That leaves a single possible
        // cause for the failure.
        QJsonObject bad = id == "acc_sales" ? row(id, "4101", "المبيعات", kRevenue, 0, 100)
                                            : row(id, "1101", "الخزينة", kAsset, 10, 0);
        bad[key] = value;
        const FinalAccounts::Rows tb = read(QJsonArray{bad});
        // Returns the message of a FormatException, or an empty text when the statement went
        // through. Another kind of exception is not caught here and would fail the test.
        const auto failureOf = [](auto statement) {
            try {
                statement();
            } catch (const FormatException &e) {
                return e.message();
            }
            return QString();
        };
        // The statement's result is dropped, because only whether it throws, and with what
        // message, matters here.
        QCOMPARE(failureOf([&] { FinalAccounts::balanceSheet(tb); }), failure);
        QCOMPARE(!failureOf([&] { FinalAccounts::tradingAccount(tb); }).isEmpty(), tradingFails);
    }

    void unreadableValueOfAnAccountNoRuleReadsPasses()
    {
        // Neither the type nor code 9101 fits a rule, so no statement asks for this account's
        // amounts.
        QJsonObject stray = row("acc_other", "9101", "أخرى", QStringLiteral("أخرى"), 0, 0);
        stray["debit"] = "abc";
        // Reading succeeds despite the bad debit. Failure is put off until a statement needs the
        // value, so a broken but irrelevant account does not block the accounts.
        const FinalAccounts::Rows tb = read(QJsonArray{row("acc_sales", "4101", "المبيعات", kRevenue, 0, 80), stray});
        QCOMPARE(FinalAccounts::tradingAccount(tb).sales, 80.0);
        QCOMPARE(FinalAccounts::balanceSheet(tb).netProfit, 80.0);
    }

    void absentValuesCountAsZeroAndEmpty()
    {
        // The sales row has no code, type or debit and is still found by its id. The cost row has
        // no amounts and counts as 0, so gross profit is 80 - 0 = 80.
        const FinalAccounts::Rows tb =
            read(QJsonArray{QJsonObject{{"id", "acc_sales"}, {"credit", 80}}, QJsonObject{{"id", "acc_cogs"}}});
        QCOMPARE(FinalAccounts::tradingAccount(tb).grossProfit, 80.0);
        QVERIFY(FinalAccounts::balanceSheet(tb).currentAssets.isEmpty());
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
        // The total keys win over the plain ones: 50 and not 80, 7 and not 9. The row mixes
        // totalDebit with totalcredit, so both spellings must be found.
        QTest::newRow("totals before plain keys")
            << QJsonObject{{"totalDebit", 50}, {"debit", 80}, {"totalcredit", 7}, {"credit", 9}} << 50.0 << 7.0;
        QTest::newRow("lower-case totals") << QJsonObject{{"totaldebit", 12}, {"credit", 3}} << 12.0 << 3.0;
        QTest::newRow("none present") << QJsonObject{{"code", "1101"}} << 0.0 << 0.0;
        // A null under the preferred key counts as absent, so the search goes on to debit and
        // finds 5.
        QTest::newRow("null falls through")
            << QJsonObject{{"totalDebit", QJsonValue::Null}, {"debit", 5}} << 5.0 << 0.0;
        // Amounts may arrive as text. "12.50" becomes 12.5, and a minus sign is kept.
        QTest::newRow("numeric text") << QJsonObject{{"debit", "12.50"}, {"credit", "-3"}} << 12.5 << -3.0;
    }
    void rowAmounts()
    {
        QFETCH(QJsonObject, rowMap);
        QFETCH(double, debit);
        QFETCH(double, credit);
        const TrialBalance::Row row = TrialBalance::readRow(rowMap);
        const TrialBalance::Amounts &amounts = row.amounts;
        // An absent or null amount gives 0 without being recorded as unreadable. That mark is left
        // for values that are present but no number.
        QVERIFY(row.unreadable.isEmpty());
        QCOMPARE(amounts.debit, debit);
        QCOMPARE(amounts.credit, credit);
    }

    void amountThatIsNoNumberIsRecorded()
    {
        // Reading does not throw on a bad amount. It records the key on the row it came from, so
        // each row here holds just its own.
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
        // -20 + 100 = 80. A negative debit lowers the debit total and is not moved over to the
        // credit side.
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
        QTest::newRow("half a piastre is balanced") << 1000.0 << 999.995 << false << ""
                                                    << ""
                                                    << "";
        // In binary floating point 100.01 - 100.0 comes out slightly above 0.01, so a bare
        // comparison with 0.01 would report this pair as unbalanced.
        QTest::newRow("one piastre is balanced") << 100.01 << 100.0 << false << ""
                                                 << ""
                                                 << "";
        // 0.1 + 0.2 is not exactly 0.3 as a double, so testing for equality would raise the card
        // here.
        QTest::newRow("sums of tenths are balanced") << (0.1 + 0.2) << 0.3 << false << ""
                                                     << ""
                                                     << "";
        // 1000.00 - 999.98 = 0.02 is the first whole-piastre gap that counts. The card names the
        // smaller side, the one that needs the addition.
        QTest::newRow("two piastres short on credit") << 1000.0 << 999.98 << true << "0.02 ج.م"
                                                      << "الجانب الدائن (Credit)"
                                                      << "أحد الحسابات الدائنة (مثل إيرادات متنوعة)";
        QTest::newRow("150 short on debit") << 500.0 << 650.0 << true << "150.00 ج.م"
                                            << "الجانب المدين (Debit)"
                                            << "أحد الحسابات المدينة (مثل مصروفات متنوعة)";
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
        // Balanced rows end here, since there is no card to read texts from.
        if (!card) return;
        QCOMPARE(card->amountText(), amount);
        QCOMPARE(TrialBalance::Card::sideText(*card), side);
        // Cuts the space and the three characters of the currency sign, "0.02 ج.م" to "0.02",
        // because the suggestion adds the currency itself.
        const QString plainAmount = amount.chopped(4);
        QCOMPARE(TrialBalance::Card::suggestion(*card), "يجب مراجعة آخر قيود اليومية المدخلة والتأكد من أن كل قيد "
                                                        "متوازن داخلياً. لتحقيق التوازن فورياً، يجب إضافة مبلغ "
                                                            + plainAmount + " ج.م إلى " + account
                                                            + " أو التحقق من حساب الأرباح والخسائر.");
    }

    void balanceSheetCard_data()
    {
        QTest::addColumn<double>("assets");
        QTest::addColumn<double>("liabilitiesAndEquity");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("half a piastre is balanced") << 10000.0 << 9999.995 << false << ""
                                                    << "";
        // 10000 - 9800 = 200, and the side named is again the lower one, here liabilities and
        // equity. The last line proposes the adjustment on that same side.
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
        // Both unbalanced rows differ by 200, so the amount is fixed here. A row with another gap
        // would need a column for it.
        QCOMPARE(card->amountText(), QStringLiteral("200.00 ج.م"));
        QCOMPARE(TrialBalance::BalanceSheetCard::sideText(*card), side);
        const QStringList lines = TrialBalance::BalanceSheetCard::suggestion(*card).split('\n');
        // Checked before indexing, as a shorter text would put lines[2] out of range.
        QCOMPARE(lines.size(), 3);
        // The middle line is the same whichever side is short; the last one depends on the side
        // and the amount.
        QCOMPARE(lines[1], QStringLiteral("2. تحقق من ترحيل \"صافي ربح الفترة\" بشكل صحيح إلى الميزانية."));
        QCOMPARE(lines[2], lastLine);
    }
};

PUBLISHING_TEST(TrialBalanceCardTest)

#include "final_accounts_test.moc"
