// Rounding of amounts (halves away from zero on the written value) and their two written
// forms.
#include "domain/money.h"
#include "support/test_registry.h"

#include <QTest>
#include <limits>

namespace {
// Runs the Money functions over tables of numbers and compares the double or text they return. Qt
// Test calls a slot ending in _data first to fill a table, then calls the slot of the same name
// without the suffix once per row. The checking slot reads the current row by column name, so
// names and types have to agree between the two. The two constants are inputs that are not finite
// numbers; the tables expect them to come out as zero or, in an amount cell, as a dash.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

class MoneyTest : public QObject
{
    Q_OBJECT

private slots:
    void round_data()
    {
        // Values streamed into a row must follow the order of the columns and match their types,
        // so a whole double is written 3.0 and not 3. Qt Test turns a plain literal into a QString
        // for the text columns further down.
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("rounded");
        // Doubles just below the written half still round up.
        QTest::newRow("2.675") << 2.675 << 2 << 2.68;
        // 1.005 is stored slightly below its written value and 1.005 * 100 gives
        // 100.49999999999999, so scaling and rounding alone would end at 1.0.
        QTest::newRow("1.005") << 1.005 << 2 << 1.01;
        // 0.125 is exact in binary and so a true tie; rounding halves to even would give 0.12.
        QTest::newRow("0.125") << 0.125 << 2 << 0.13;
        QTest::newRow("1.45 to one place") << 1.45 << 1 << 1.5;
        // Adding a half and taking the floor would give -2 here; away from zero gives -3.
        QTest::newRow("-2.5 whole") << -2.5 << 0 << -3.0;
        QTest::newRow("2.5 whole") << 2.5 << 0 << 3.0;
        QTest::newRow("-0.5 whole") << -0.5 << 0 << -1.0;
        QTest::newRow("below half") << 2.4999 << 0 << 2.0;
        QTest::newRow("-2.675") << -2.675 << 2 << -2.68;
        QTest::newRow("carry 9.995") << 9.995 << 2 << 10.0;
        QTest::newRow("carry 99.5 whole") << 99.5 << 0 << 100.0;
        // The sign of a zero does not show in this table, because -0.0 compares equal to 0.0. The
        // text table of fixed() checks it.
        QTest::newRow("tiny negative to zero") << -0.004 << 2 << 0.0;
        QTest::newRow("already round") << 12.5 << 2 << 12.5;
        QTest::newRow("not a number") << kNaN << 2 << 0.0;
        QTest::newRow("infinite") << kInf << 2 << 0.0;
        QTest::newRow("minus infinite") << -kInf << 0 << 0.0;
    }

    void round()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(double, rounded);
        // QCOMPARE compares doubles with a small relative tolerance, so the result need not match
        // the literal to the last bit.
        QCOMPARE(Money::round(value, decimals), rounded);
    }

    void fixed_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("pads") << 2.5 << 2 << "2.50";
        QTest::newRow("whole pads") << 3.0 << 2 << "3.00";
        QTest::newRow("2.675") << 2.675 << 2 << "2.68";
        QTest::newRow("1.005") << 1.005 << 2 << "1.01";
        QTest::newRow("-2.5 whole") << -2.5 << 0 << "-3";
        QTest::newRow("carry into whole") << 9.995 << 2 << "10.00";
        QTest::newRow("negative carry") << -9.995 << 2 << "-10.00";
        // The carry runs through every digit, and the whole part grows from three digits to four.
        QTest::newRow("carry adds a digit") << 999.999 << 2 << "1000.00";
        QTest::newRow("carry whole") << 99.5 << 0 << "100";
        QTest::newRow("no grouping") << 1234567.891 << 2 << "1234567.89";
        // The sign has to follow the rounded value: -0.001 is below zero but writes as 0.00.
        QTest::newRow("negative zero has no sign") << -0.001 << 2 << "0.00";
        QTest::newRow("minus zero") << -0.0 << 2 << "0.00";
        QTest::newRow("small") << 0.07 << 2 << "0.07";
        QTest::newRow("tiny") << 1e-7 << 2 << "0.00";
        QTest::newRow("three places") << 1.0005 << 3 << "1.001";
        // A negative count of places acts as 0, so 2.5 becomes 3 instead of being rounded to tens.
        QTest::newRow("negative places as whole") << 2.5 << -1 << "3";
        QTest::newRow("not a number") << kNaN << 2 << "0.00";
        QTest::newRow("infinite") << kInf << 2 << "0.00";
        QTest::newRow("minus infinite whole") << -kInf << 0 << "0";
    }

    void fixed()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(Money::fixed(value, decimals), text);
    }

    // The signed form for right-to-left text: a negative value alone in a left-to-right
    // isolate; an amount cell shows "-" for what writes as zero.
    void signedForms_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("signedText");
        QTest::addColumn<QString>("cell");
        const QString lri(QChar(Money::leftToRightIsolate));
        const QString pdi(QChar(Money::popDirectionalIsolate));
        // The minus sits inside the isolate together with its digits; outside it, right-to-left
        // layout could show it at the other end of the number.
        QTest::newRow("negative") << -480.0 << lri + "-480.00" + pdi << lri + "-480.00" + pdi;
        QTest::newRow("positive") << 480.0 << "480.00"
                                  << "480.00";
        QTest::newRow("zero") << 0.0 << "0.00"
                              << "-";
        // What counts is the written text, not the value: -0.001 gets no isolate, and its cell
        // shows the same dash as 0.0.
        QTest::newRow("negative that writes as zero") << -0.001 << "0.00"
                                                      << "-";
        QTest::newRow("small positive") << 0.01 << "0.01"
                                        << "0.01";
        QTest::newRow("negative rounds half away") << -2.675 << lri + "-2.68" + pdi << lri + "-2.68" + pdi;
        QTest::newRow("ten") << 10.0 << "10.00"
                             << "10.00";
        QTest::newRow("not a number") << kNaN << "0.00"
                                      << "-";
    }
    void signedForms()
    {
        QFETCH(double, value);
        QFETCH(QString, signedText);
        QFETCH(QString, cell);
        QCOMPARE(Money::signedFixed(value, 2), signedText);
        QCOMPARE(Money::amountCell(value, 2), cell);
    }

    void plain_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("maxDecimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("trailing zero") << 2.50 << 2 << "2.5";
        QTest::newRow("whole") << 3.0 << 2 << "3";
        // Dropping trailing zeros must stop at the decimal point: 10.00 becomes 10, not 1.
        QTest::newRow("ten keeps its zero") << 10.0 << 2 << "10";
        QTest::newRow("hundred") << 100.0 << 2 << "100";
        QTest::newRow("2.675") << 2.675 << 2 << "2.68";
        // Rounding comes before the zeros are dropped: 9.995 becomes 10.00 and then 10.
        QTest::newRow("carry drops decimals") << 9.995 << 2 << "10";
        QTest::newRow("negative") << -1.10 << 2 << "-1.1";
        QTest::newRow("negative rounds to zero") << -0.001 << 2 << "0";
        QTest::newRow("more places") << 1234.5678 << 3 << "1234.568";
        QTest::newRow("whole only") << 7.5 << 0 << "8";
        QTest::newRow("not a number") << kNaN << 2 << "0";
        QTest::newRow("infinite") << kInf << 2 << "0";
    }

    void plain()
    {
        QFETCH(double, value);
        QFETCH(int, maxDecimals);
        QFETCH(QString, text);
        QCOMPARE(Money::plain(value, maxDecimals), text);
    }

    void shortest_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 120.0 << "120.0";
        QTest::newRow("hundreds") << 150.0 << "150.0";
        QTest::newRow("thousands") << 3000.0 << "3000.0";
        QTest::newRow("half") << 99.5 << "99.5";
        QTest::newRow("one decimal") << 12.5 << "12.5";
        QTest::newRow("two decimals") << 12.25 << "12.25";
        // The sum is not exactly 0.3, and 17 significant digits are needed to read back the same
        // double. No rounding to places happens here, unlike in the other forms.
        QTest::newRow("not rounded") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("minus zero") << -0.0 << "0.0";
        QTest::newRow("negative") << -3.0 << "-3.0";
        QTest::newRow("negative decimals") << -7.25 << "-7.25";
        QTest::newRow("tiny, no exponent") << 1e-5 << "0.00001";
        // 1e21 is beyond the range of a 64-bit integer, so the digits cannot come from a cast to
        // one. A whole value still gets its ".0".
        QTest::newRow("large whole, no exponent") << 1e21 << "1000000000000000000000.0";
        QTest::newRow("not a number") << kNaN << "0.0";
        QTest::newRow("infinite") << kInf << "0.0";
    }

    void shortest()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Money::shortest(value), text);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included after
// it, or its meta-object code would be missing at link time.
PUBLISHING_TEST(MoneyTest)
#include "money_test.moc"
