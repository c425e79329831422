// The amount rules of the commercial documents, one row per worked case.
#include "domain/document_math.h"
#include "domain/printed_document.h"
#include "support/test_registry.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace DocumentMath;

// QCOMPARE on doubles allows a tiny relative difference, so results such as 94.6 need not match to
// the last bit. An expected 0 leaves no such room, because the tolerance shrinks with the smaller
// value.
class DocumentMathTest : public QObject
{
    Q_OBJECT
private slots:
    // Halves move away from zero, so 2.5 gives 3 and -2.5 gives -3. NaN and infinity give 0, which
    // keeps them from spreading into totals built on the result.
    void rounding_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 2.5 << 3.0;
        QTest::newRow("below half") << 2.4 << 2.0;
        QTest::newRow("negative half away") << -2.5 << -3.0;
        QTest::newRow("price 12.5") << 12.5 << 13.0;
        QTest::newRow("price 12.4") << 12.4 << 12.0;
        // This is the largest double below 0.5. Adding 0.5 and taking the floor would give 1,
        // because the sum itself rounds up to 1.0, so that shortcut fails this row.
        QTest::newRow("just under a half") << 0.49999999999999994 << 0.0;
        QTest::newRow("line sum 100.5") << 100.5 << 101.0;
        QTest::newRow("16.2") << 16.2 << 16.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.0;
    }
    void rounding()
    {
        QFETCH(double, x);
        QFETCH(double, expected);
        QCOMPARE(roundHalfAway(x), expected);
        // QCOMPARE treats -0.0 and 0.0 as equal, so the sign bit has to be checked separately.
        QVERIFY(!std::signbit(roundHalfAway(-0.2))); // no "-0" on screen
    }

    // The order is fixed: round the lines, take off the rounded cash, then take the rounded
    // percent of what is left. For 1000, 100 and 10 that is 900, then 900 - 90 = 810; taking the
    // percent first would give 800.
    void netTotals_data()
    {
        QTest::addColumn<double>("lines");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("afterCash");
        QTest::addColumn<double>("net");
        QTest::newRow("cash then percent") << 1000.0 << 100.0 << 10.0 << 900.0 << 810.0;
        QTest::newRow("percent of 150 floors at 0") << 1000.0 << 0.0 << 150.0 << 1000.0 << 0.0;
        QTest::newRow("negative cash raises") << 1000.0 << -50.0 << 0.0 << 1050.0 << 1050.0;
        // The floor at 0 applies to the net alone; afterCash keeps its negative value, 300 - 500 =
        // -200.
        QTest::newRow("cash above total") << 300.0 << 500.0 << 0.0 << -200.0 << 0.0;
        QTest::newRow("cash 10.5 counts 11") << 100.0 << 10.5 << 0.0 << 89.0 << 89.0;
        QTest::newRow("lines 100.5 counts 101") << 100.5 << 0.0 << 0.0 << 101.0 << 101.0;
        // 9.5 becomes 10 before it is applied, giving 900 rather than 905. isBelowCost further
        // down uses its percent unrounded.
        QTest::newRow("percent rounded first") << 1000.0 << 0.0 << 9.5 << 1000.0 << 900.0;
        QTest::newRow("percent of a remainder rounds") << 333.0 << 0.0 << 10.0 << 333.0 << 300.0;
        QTest::newRow("return 200 at 10 %") << 200.0 << 0.0 << 10.0 << 200.0 << 180.0;
    }
    void netTotals()
    {
        QFETCH(double, lines);
        QFETCH(double, cash);
        QFETCH(double, percent);
        QFETCH(double, afterCash);
        QFETCH(double, net);
        const NetTotal t = netTotal(lines, cash, percent);
        QCOMPARE(t.afterCash, afterCash);
        QCOMPARE(t.net, net);
        QCOMPARE(t.total, roundHalfAway(lines));
    }

    // The amount is multiplied by m, divided by d and rounded at the end: 810 / 50 = 16.2 gives
    // 16. A factor of 0 or NaN counts as 1, so a missing rate neither wipes out the amount nor
    // divides by zero.
    void currency_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("m");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("expected");
        QTest::newRow("810 at 1/50") << 810.0 << 1.0 << 50.0 << 16.0;
        QTest::newRow("divide by 0 counts 1") << 810.0 << 1.0 << 0.0 << 810.0;
        QTest::newRow("multiply by 0 counts 1") << 810.0 << 0.0 << 2.0 << 405.0;
        QTest::newRow("nan factors") << 10.0 << std::numeric_limits<double>::quiet_NaN()
                                     << std::numeric_limits<double>::quiet_NaN() << 10.0;
        // Rounding must wait until both factors are applied. Dividing and rounding first would
        // turn 1 / 2 into 1, and times 3 into 3.
        QTest::newRow("multiply first") << 1.0 << 3.0 << 2.0 << 2.0; // 1.5 → 2
        QTest::newRow("50 at 50/1") << 100.0 << 50.0 << 1.0 << 5000.0;
    }
    void currency()
    {
        QFETCH(double, amount);
        QFETCH(double, m);
        QFETCH(double, d);
        QFETCH(double, expected);
        QCOMPARE(currencyAmount(amount, m, d), expected);
        // Paper converts by the same rule as the editor and the lists.
        PrintedDocument::Amounts stored;
        // toCurrency gets the amount as an argument and needs just the factors from the stored
        // amounts. totals reads the amount from the stored total, so the name and total are filled
        // in before that call.
        stored.multiplyBy = m;
        stored.divideBy = d;
        QCOMPARE(PrintedDocument::toCurrency(amount, stored), expected);
        stored.currencyName = QStringLiteral("دولار");
        stored.total = amount;
        QCOMPARE(PrintedDocument::totals(stored).total, expected);
    }

    // From the total and net as shown in the currency (1000 → 810 pounds at /50 shows 20 and
    // 16); the same on screen and on paper.
    void currencyDiscountRow_data()
    {
        // The amount is total minus net, and the percent is that amount's share of the total,
        // rounded half away from zero: 4 of 20 is 20. In these rows the discount is shown exactly
        // where the rounded percent is above 0.
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("percent");
        QTest::addColumn<bool>("shown");
        QTest::newRow("20 → 16") << 20.0 << 16.0 << 4.0 << 20 << true;
        // Both figures are rounded before they are subtracted, so 75 / 50 = 1.5 becomes 2 and the
        // discount disappears. In the next row 74 / 50 = 1.48 becomes 1, and one pound more off
        // reads as 50 percent.
        QTest::newRow("100 → 75 pounds at /50: 2 and 2") << 2.0 << 2.0 << 0.0 << 0 << false;
        QTest::newRow("100 → 74 pounds at /50: 2 and 1") << 2.0 << 1.0 << 1.0 << 50 << true;
        QTest::newRow("under half a percent: no 0% row") << 1000.0 << 997.0 << 3.0 << 0 << false;
        QTest::newRow("half a percent") << 1000.0 << 995.0 << 5.0 << 1 << true;
        // A total of 0 can't be divided by, so the percent is 0 and the row stays hidden, though
        // the amount is still 4.
        QTest::newRow("no total") << 0.0 << -4.0 << 4.0 << 0 << false;
        QTest::newRow("net above total") << 10.0 << 12.0 << -2.0 << -20 << false;
    }
    void currencyDiscountRow()
    {
        QFETCH(double, total);
        QFETCH(double, net);
        QFETCH(double, amount);
        QFETCH(int, percent);
        QFETCH(bool, shown);
        const PrintedDiscount d = printedDiscount(total, net);
        QCOMPARE(d.amount, amount);
        QCOMPARE(d.percent, percent);
        QCOMPARE(d.shown, shown);
    }

    // A screen's pound discount row: whenever the total is above the net, unlike paper's
    // (above: no row for 3 off 1000).
    void screenDiscountRow_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("net");
        // A row exists only for a total above the net, so a real value is positive and -1 can't be
        // mistaken for one.
        QTest::addColumn<double>("shown"); // -1: no row
        QTest::newRow("4 off 1000") << 1000.0 << 996.0 << 4.0;
        QTest::newRow("100 off 1000") << 1000.0 << 900.0 << 100.0;
        QTest::newRow("all of it off") << 1000.0 << 0.0 << 1000.0;
        // The difference is not rounded: 0.25 stays 0.25.
        QTest::newRow("a fraction off") << 1000.0 << 999.75 << 0.25;
        QTest::newRow("nothing off") << 1000.0 << 1000.0 << -1.0;
        QTest::newRow("net above total") << 10.0 << 12.0 << -1.0;
        QTest::newRow("no total") << 0.0 << 0.0 << -1.0;
        // Comparisons with NaN are false, so "total above net" fails and there is no row.
        QTest::newRow("not a number") << qQNaN() << 0.0 << -1.0;
    }
    void screenDiscountRow()
    {
        QFETCH(double, total);
        QFETCH(double, net);
        QFETCH(double, shown);
        QCOMPARE(screenDiscount(total, net).value_or(-1), shown);
    }

    // The first value is already in the target currency; the cash discount is converted by the
    // factors and then taken off, 50 / 50 = 1 and 6 - 1 = 5. The percent applies to what is left,
    // and the net stops at 0.
    void returnCurrencyNet_data()
    {
        QTest::addColumn<double>("cr");
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("m");
        QTest::addColumn<double>("d");
        QTest::addColumn<double>("cn");
        QTest::newRow("cash 50 at 1/50 is 1") << 6.0 << 50.0 << 0.0 << 1.0 << 50.0 << 5.0;
        // A divisor above 1 is used alone and the multiplier is ignored: 40 / 4 = 10 leaves 90.
        // This differs from currencyAmount, which would use both factors and take off 30.
        QTest::newRow("both above 1: only divided") << 100.0 << 40.0 << 0.0 << 3.0 << 4.0 << 90.0;
        // With a divisor of 1 or 0 the cash is multiplied instead: 2 * 5 = 10 leaves 90.
        QTest::newRow("divide 1: multiplied") << 100.0 << 2.0 << 0.0 << 5.0 << 1.0 << 90.0;
        QTest::newRow("divide 0: multiplied") << 100.0 << 2.0 << 0.0 << 5.0 << 0.0 << 90.0;
        // 100 - 2 = 98, and 10 percent of that is 9.8, so the whole-number net is 88.
        QTest::newRow("factors 1: unchanged") << 100.0 << 2.0 << 10.0 << 1.0 << 1.0 << 88.0;
        QTest::newRow("floor 0") << 5.0 << 500.0 << 0.0 << 1.0 << 1.0 << 0.0;
    }
    void returnCurrencyNet()
    {
        QFETCH(double, cr);
        QFETCH(double, cash);
        QFETCH(double, percent);
        QFETCH(double, m);
        QFETCH(double, d);
        QFETCH(double, cn);
        // The namespace must be written out: inside the class, the slot of the same name hides the
        // function that the using directive brings in.
        QCOMPARE(DocumentMath::returnCurrencyNet(cr, cash, percent, m, d), cn);
    }

    // What can still be returned is sold minus returned and stops at 0, so 7 back out of 5 gives 0
    // and not -2.
    void returnShares_data()
    {
        QTest::addColumn<int>("sold");
        QTest::addColumn<int>("returned");
        QTest::addColumn<int>("remaining");
        QTest::newRow("none back") << 5 << 0 << 5;
        QTest::newRow("some back") << 5 << 2 << 3;
        QTest::newRow("all back") << 5 << 5 << 0;
        QTest::newRow("more back than sold") << 5 << 7 << 0;
    }
    void returnShares()
    {
        QFETCH(int, sold);
        QFETCH(int, returned);
        QFETCH(int, remaining);
        QCOMPARE(remainingReturnable(sold, returned), remaining);
    }

    // A return carries the invoice's cash discount in proportion to its value: 50 * 100 / 400 =
    // 12.5, left unrounded. The share is capped at the whole discount, so 500 returned against 400
    // gives 50, not 62.5.
    void cashShare_data()
    {
        QTest::addColumn<double>("cash");
        QTest::addColumn<double>("returnTotal");
        QTest::addColumn<double>("invoiceTotal");
        QTest::addColumn<double>("share");
        QTest::newRow("a quarter back") << 50.0 << 100.0 << 400.0 << 12.5;
        QTest::newRow("everything back") << 50.0 << 400.0 << 400.0 << 50.0;
        QTest::newRow("never above the discount") << 50.0 << 500.0 << 400.0 << 50.0;
        // With an invoice total of 0 there is no proportion to compute, and the whole discount is
        // the share.
        QTest::newRow("invoice of 0") << 50.0 << 0.0 << 0.0 << 50.0;
        QTest::newRow("nothing back") << 50.0 << 0.0 << 400.0 << 0.0;
    }
    void cashShare()
    {
        QFETCH(double, cash);
        QFETCH(double, returnTotal);
        QFETCH(double, invoiceTotal);
        QFETCH(double, share);
        QCOMPARE(cashDiscountShare(cash, returnTotal, invoiceTotal), share);
    }

    // The price after the percent must be strictly under the cost: 90 is below 95, while 95
    // against 95 is not. The strict comparison also keeps a price and cost of 0 from counting as a
    // loss.
    void belowCost_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("cost");
        QTest::addColumn<bool>("below");
        QTest::newRow("10 % of 100 under 95") << 100.0 << 10.0 << 95.0 << true;
        QTest::newRow("5 % of 100 equals 95") << 100.0 << 5.0 << 95.0 << false;
        // 100 less 5.4 percent is 94.6, under 95. Rounding the percent to 5 first would give 95
        // and miss it.
        QTest::newRow("percent not rounded") << 100.0 << 5.4 << 95.0 << true;
        QTest::newRow("no book cost") << 0.0 << 0.0 << 0.0 << false;
    }
    void belowCost()
    {
        QFETCH(double, price);
        QFETCH(double, percent);
        QFETCH(double, cost);
        QFETCH(bool, below);
        QCOMPARE(isBelowCost(price, percent, cost), below);
    }

    // A valid number is 010, 011, 012 or 015 followed by eight more digits, eleven in all, written
    // in ASCII digits. Nothing is normalised first: a leading +20 or Arabic-Indic digits make the
    // number invalid.
    void phones_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("valid");
        for (const char *p : {"01012345678", "01112345678", "01212345678", "01512345678"})
            QTest::newRow(p) << QString::fromLatin1(p) << true;
        QTest::newRow("013") << QStringLiteral("01312345678") << false;
        QTest::newRow("ten digits") << QStringLiteral("0101234567") << false;
        QTest::newRow("twelve digits") << QStringLiteral("010123456789") << false;
        QTest::newRow("country code") << QStringLiteral("+201012345678") << false;
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٠١٠١٢٣٤٥٦٧٨") << false;
    }
    void phones()
    {
        QFETCH(QString, phone);
        QFETCH(bool, valid);
        QCOMPARE(isEgyptianMobile(phone), valid);
    }

    // Blanks around a number are ignored and a sign is accepted. readWhole refuses 2.5 instead of
    // cutting it to 2, while readNumberOr reads it and returns its fallback for text that is no
    // number.
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isWhole");
        QTest::addColumn<int>("whole");
        QTest::addColumn<double>("number"); // readNumberOr(text, -1)
        QTest::newRow("3") << QStringLiteral("3") << true << 3 << 3.0;
        QTest::newRow("blanks, sign") << QStringLiteral(" -3 ") << true << -3 << -3.0;
        QTest::newRow("2.5") << QStringLiteral("2.5") << false << 0 << 2.5;
        QTest::newRow("text") << QStringLiteral("abc") << false << 0 << -1.0;
        QTest::newRow("empty") << QString() << false << 0 << -1.0;
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(bool, isWhole);
        QFETCH(int, whole);
        QFETCH(double, number);
        QCOMPARE(readWhole(text).has_value(), isWhole);
        // Where isWhole is false the whole column is just a filler, and dereferencing an empty
        // optional would be undefined.
        if (isWhole) QCOMPARE(*readWhole(text), whole);
        QCOMPARE(readNumberOr(text, -1), number);
    }

    // Text that is empty or reads as 0 gives the neutral factor 1, in line with currencyAmount,
    // which also counts a factor of 0 as 1.
    void decimalTexts()
    {
        QCOMPARE(readFactor(QStringLiteral("0")), 1.0);
        QCOMPARE(readFactor(QString()), 1.0);
        QCOMPARE(readFactor(QStringLiteral("50")), 50.0);
    }
};

// The moc output included after this line holds the meta-object through which Qt Test finds the
// slots by name.
PUBLISHING_TEST(DocumentMathTest)
#include "document_math_test.moc"
