// Trial-balance rows as the screen shows them and as the printout reads them: the first
// present amount key wins, an account without movement shows dashes, a numeric text counts
// as its number in print and a value that is no number as 0, negatives print with their sign.
#include "domain/trial_balance.h"
#include "models/app_exception.h"
#include "support/test_registry.h"

#include <QJsonObject>
#include <QTest>

class TrialBalanceRowsTest : public QObject
{
    Q_OBJECT
private slots:
    void shownRows_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("shown");
        const QJsonObject named{{"code", "1101"}, {"name", "الخزينة"}};
        auto with = [&](std::initializer_list<QPair<QString, QJsonValue>> values) {
            QJsonObject row = named;
            for (const auto &[key, value] : values) row.insert(key, value);
            return row;
        };
        QTest::newRow("no movement") << with({{"debit", 0}, {"credit", 0}}) << QStringList{"", "", "-", "-"};
        QTest::newRow("credit only") << with({{"debit", 0}, {"credit", 250}})
                                     << QStringList{"1101", "الخزينة", "-", "250.00"};
        QTest::newRow("totalDebit wins") << with({{"totalDebit", 50}, {"debit", 80}})
                                         << QStringList{"1101", "الخزينة", "50.00", "-"};
        // The screen shows a negative amount signed, as the printout does.
        QTest::newRow("negative debit keeps its sign") << with({{"debit", -20}, {"credit", 5}})
                                                       << QStringList{"1101", "الخزينة", QStringLiteral("\u200E-20.00"), "5.00"};
    }
    void shownRows()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, shown);
        const TrialBalance::ShownRow r = TrialBalance::shownRow(row);
        QCOMPARE((QStringList{r.code, r.name, r.debit, r.credit}), shown);
    }

    void printedAmounts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<double>("debit");
        QTest::addColumn<QString>("printed");
        QTest::newRow("number") << QJsonObject{{"debit", 1250.5}} << 1250.5 << "1250.50";
        QTest::newRow("numeric text") << QJsonObject{{"debit", "12.5"}} << 12.5 << "12.50";
        QTest::newRow("words") << QJsonObject{{"debit", "abc"}} << 0.0 << "-";
        QTest::newRow("null falls through") << QJsonObject{{"totalDebit", QJsonValue::Null}, {"totaldebit", 30}} << 30.0
                                            << "30.00";
        QTest::newRow("negative keeps its sign") << QJsonObject{{"debit", -20}} << -20.0 << QStringLiteral("\u200E-20.00");
        QTest::newRow("missing") << QJsonObject{} << 0.0 << "-";
    }
    void printedAmounts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(double, debit);
        QFETCH(QString, printed);
        QCOMPARE(TrialBalance::printedAmountsOf(row).debit, debit);
        QCOMPARE(TrialBalance::printedAmount(debit), printed);
    }

    void screenRefusesAnAmountThatIsNoNumber()
    {
        QVERIFY_THROWS_EXCEPTION(FormatException, TrialBalance::shownRow(QJsonObject{{"debit", true}}));
        const TrialBalance::Amounts sum = TrialBalance::printedTotals(
            {QJsonObject{{"debit", -20}}, QJsonObject{{"debit", 100}, {"credit", "x"}}, QJsonObject{{"credit", 500}}});
        QCOMPARE(sum.debit, 80.0);
        QCOMPARE(sum.credit, 500.0);
    }
};

PUBLISHING_TEST(TrialBalanceRowsTest)
#include "trial_balance_rows_test.moc"
