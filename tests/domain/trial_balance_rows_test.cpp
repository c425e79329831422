// Trial-balance rows read once for the screen and the printout: the first present amount key
// wins, an account without movement shows dashes, a numeric text counts as its number, a value
// that is no number counts as 0 and is recorded by its key, negatives print with their sign.
#include "domain/trial_balance.h"
#include "models/app_exception.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

// The tests follow a row through two steps: readRow turns the JSON into a Row, noting bad amounts
// in unreadable and bad texts in notTexts, and the writing functions then work from that Row.
// Reading does not stop at a bad value, so one row can report several.
class TrialBalanceRowsTest : public QObject
{
    Q_OBJECT
private slots:
    void shownRows_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("shown");
        const QJsonObject named{{"code", "1101"}, {"name", "الخزينة"}};
        // Works on a copy of named, so the values of one test row do not leak into the next.
        auto with = [&](std::initializer_list<QPair<QString, QJsonValue>> values) {
            QJsonObject row = named;
            for (const auto &[key, value] : values)
                row.insert(key, value);
            return row;
        };
        // With both sides 0 the code and the name are blanked as well, not just the amounts.
        QTest::newRow("no movement") << with({{"debit", 0}, {"credit", 0}}) << QStringList{"", "", "-", "-"};
        // A single movement is enough to show the code and name; the side that is 0 still gets a
        // dash.
        QTest::newRow("credit only") << with({{"debit", 0}, {"credit", 250}})
                                     << QStringList{"1101", "الخزينة", "-", "250.00"};
        // The two keys are alternatives, not parts of a sum: 50 is taken and 80 is ignored. The
        // absent credit reads as 0 and shows a dash.
        QTest::newRow("totalDebit wins") << with({{"totalDebit", 50}, {"debit", 80}})
                                         << QStringList{"1101", "الخزينة", "50.00", "-"};
        // The screen shows a negative amount signed, as the printout does.
        QTest::newRow("negative debit keeps its sign")
            << with({{"debit", -20}, {"credit", 5}})
            << QStringList{"1101", "الخزينة", QStringLiteral("\u2066-20.00\u2069"), "5.00"};
    }
    void shownRows()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, shown);
        const TrialBalance::ShownRow r = TrialBalance::shownRow(TrialBalance::readRow(row));
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE((QStringList{r.code, r.name, r.debit, r.credit}), shown);
    }

    void printedAmounts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<double>("debit");
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QStringList>("unreadable");
        QTest::newRow("number") << QJsonObject{{"debit", 1250.5}} << 1250.5 << "1250.50" << QStringList{};
        QTest::newRow("numeric text") << QJsonObject{{"debit", "12.5"}} << 12.5 << "12.50" << QStringList{};
        QTest::newRow("words") << QJsonObject{{"debit", "abc"}} << 0.0 << "-" << QStringList{"debit"};
        // A key wins by being present, not by being readable: true is no number, so the amount is
        // 0 and the 5 under the next key is not used in its place.
        QTest::newRow("a flag under the winning key")
            << QJsonObject{{"totalDebit", true}, {"debit", 5}} << 0.0 << "-" << QStringList{"totalDebit"};
        // Null counts as not present, so the search goes on to the next key, and nothing is
        // recorded as unreadable.
        QTest::newRow("null falls through")
            << QJsonObject{{"totalDebit", QJsonValue::Null}, {"totaldebit", 30}} << 30.0 << "30.00" << QStringList{};
        QTest::newRow("negative keeps its sign")
            << QJsonObject{{"debit", -20}} << -20.0 << QStringLiteral("\u2066-20.00\u2069") << QStringList{};
        // A missing amount is 0 without being an error, unlike a value that cannot be read.
        QTest::newRow("missing") << QJsonObject{} << 0.0 << "-" << QStringList{};
        // The order comes from the reading, debit first; QJsonObject itself keeps its keys sorted,
        // with credit before debit.
        QTest::newRow("debit named before credit")
            << QJsonObject{{"debit", "x"}, {"credit", QJsonObject{}}} << 0.0 << "-" << QStringList{"debit", "credit"};
    }
    void printedAmounts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(double, debit);
        QFETCH(QString, printed);
        QFETCH(QStringList, unreadable);
        const TrialBalance::Row read = TrialBalance::readRow(row);
        // The debit column serves twice: reading the row must give it, and printing that same
        // number must give the expected text.
        QCOMPARE(read.amounts.debit, debit);
        QCOMPARE(TrialBalance::printedAmount(debit), printed);
        QCOMPARE(read.unreadable, unreadable);
    }

    // One sum for the screen and the printout; the screen names the first unreadable value.
    void totalsAndTheFirstUnreadableValue()
    {
        // Debit is -20 + 100 = 80. The "x" counts as 0, so credit is 500; one bad value does not
        // stop the sum.
        const QList<TrialBalance::Row> rows = TrialBalance::read(
            {QJsonObject{{"debit", -20}}, QJsonObject{{"debit", 100}, {"credit", "x"}}, QJsonObject{{"credit", 500}}});
        const TrialBalance::Amounts sum = TrialBalance::totals(rows);
        QCOMPARE(sum.debit, 80.0);
        QCOMPARE(sum.credit, 500.0);
        const std::optional<FormatException> failure = TrialBalance::firstUnreadable(rows);
        // QVERIFY leaves the test when there is no failure to look at, so it has to come before
        // the optional is dereferenced.
        QVERIFY(failure);
        // The message names the JSON key, here from the second row, the first that holds an
        // unreadable value.
        QCOMPARE(failure->displayText(), QStringLiteral("Trial-balance \"credit\" is not a number"));
        // A numeric text such as "12.5" is readable and must not be reported.
        QVERIFY(!TrialBalance::firstUnreadable(TrialBalance::read({QJsonObject{{"debit", "12.5"}}})));
    }

    // Texts of another kind read as empty and are recorded (an amount that is no number
    // does not fail the row's texts, nor the reverse); an account always has an id.
    void texts_data()
    {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("texts"); // id, code, name, type, parent
        QTest::addColumn<QStringList>("notTexts");
        QTest::newRow("all texts") << QJsonObject{{"id", "acc_x"},
                                                  {"code", "1101"},
                                                  {"name", "نقدية"},
                                                  {"type", "الأصول"},
                                                  {"parentid", "acc_p"}}
                                   << QStringList{"acc_x", "1101", "نقدية", "الأصول", "acc_p"} << QStringList{};
        // Neither an absent text nor a null one is recorded in notTexts, as long as the id is
        // there.
        QTest::newRow("absent and null texts are empty") << QJsonObject{{"id", "acc_x"}, {"parentid", QJsonValue::Null}}
                                                         << QStringList{"acc_x", "", "", "", ""} << QStringList{};
        // The number 1101 is not converted to the text "1101": the code stays empty and its key is
        // recorded. The bad debit in the same row must not appear in this list.
        QTest::newRow("code as a number")
            << QJsonObject{{"id", "acc_x"}, {"code", 1101}, {"name", "نقدية"}, {"debit", "x"}}
            << QStringList{"acc_x", "", "نقدية", "", ""} << QStringList{"code"};
        QTest::newRow("type and parent of another kind")
            << QJsonObject{{"id", "acc_x"}, {"type", 0}, {"parentid", QJsonArray{}}}
            << QStringList{"acc_x", "", "", "", ""} << QStringList{"type", "parentid"};
        // The id is the exception among the texts: its absence alone is recorded, while an absent
        // name or type is not.
        QTest::newRow("no id") << QJsonObject{{"code", "1101"}} << QStringList{"", "1101", "", "", ""}
                               << QStringList{"id"};
    }
    void texts()
    {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, notTexts);
        const TrialBalance::Row read = TrialBalance::readRow(row);
        QCOMPARE((QStringList{read.id, read.code, read.name, read.type, read.parentId}), texts);
        QCOMPARE(read.notTexts, notTexts);
        QVERIFY(!read.notTexts.contains("debit"));
    }
};

PUBLISHING_TEST(TrialBalanceRowsTest)
#include "trial_balance_rows_test.moc"
