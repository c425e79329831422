// Amounts in Arabic words: the number words, the pound-and-piaster phrase, other currencies,
// the carry of a fraction that rounds to a whole pound, amounts below one pound, negatives.
#include "support/test_registry.h"
#include "utils/number_to_word_ar.h"

#include <QTest>

// Checks the spelling of amounts in two layers. The groups tests give whole numbers to
// convertGroup() and compare the bare number words; the phrases tests give amounts to convert()
// and compare the full sentence with its currency, fraction, sign and closing words. Both are
// driven by tables, where a row's name tells which case failed. A last test covers values too
// large or not finite, where the exact wording matters less than getting a sensible answer.
class NumberWordsTest : public QObject
{
    Q_OBJECT
private slots:
    void groups_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("words");
        // Zero has no words at this level, so an empty thousands or units group adds nothing to a
        // longer number. The word "صفر" appears in the phrases of convert() instead.
        QTest::newRow("0") << qint64(0) << QString();
        QTest::newRow("7") << qint64(7) << "سبعة";
        QTest::newRow("10") << qint64(10) << "عشرة";
        QTest::newRow("11") << qint64(11) << "أحد عشر";
        // Units come before tens: 21 is read "one and twenty".
        QTest::newRow("21") << qint64(21) << "واحد و عشرون";
        QTest::newRow("90") << qint64(90) << "تسعون";
        QTest::newRow("100") << qint64(100) << "مائة";
        QTest::newRow("250") << qint64(250) << "مائتان و خمسون";
        // One thousand is the bare word without a count, 2005 below takes the dual form, and 3000
        // to 10000 take the plural "آلاف".
        QTest::newRow("1000") << qint64(1000) << "ألف";
        QTest::newRow("1250") << qint64(1250) << "ألف و مائتان و خمسون";
        QTest::newRow("2005") << qint64(2005) << "ألفان و خمسة";
        QTest::newRow("3000") << qint64(3000) << "ثلاثة آلاف";
        QTest::newRow("10000") << qint64(10000) << "عشرة آلاف";
        QTest::newRow("10500") << qint64(10500) << "عشرة آلاف و خمسمائة";
        // From eleven thousand on the noun returns to the singular "ألف".
        QTest::newRow("11000") << qint64(11000) << "أحد عشر ألف";
        QTest::newRow("25400") << qint64(25400) << "خمسة و عشرون ألف و أربعمائة";
        QTest::newRow("100000") << qint64(100000) << "مائة ألف";
        // The whole count of thousands picks the form: 103 is above ten, so the singular is used
        // although the count ends in three.
        QTest::newRow("103000") << qint64(103000) << "مائة و ثلاثة ألف";
        QTest::newRow("200000") << qint64(200000) << "مائتان ألف";
        QTest::newRow("1000000") << qint64(1000000) << "مليون";
        QTest::newRow("1001001") << qint64(1001001) << "مليون و ألف و واحد";
        QTest::newRow("2500000") << qint64(2500000) << "مليونان و خمسمائة ألف";
        // Millions follow the same pattern as thousands: plural for ten, singular again for
        // eleven.
        QTest::newRow("10000000") << qint64(10000000) << "عشرة ملايين";
        QTest::newRow("11000000") << qint64(11000000) << "أحد عشر مليون";
        // There is no separate word above the million: 1000000000 is 1000 millions, and that count
        // is itself spelled as "ألف".
        QTest::newRow("1000000000") << qint64(1000000000) << "ألف مليون";
    }
    void groups()
    {
        QFETCH(qint64, value);
        QFETCH(QString, words);
        QCOMPARE(NumberToArabicWords::convertGroup(value), words);
    }

    void phrases_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("currency"); // empty: the default currency
        QTest::addColumn<QString>("phrase");
        QTest::newRow("whole pounds") << 900.0 << QString() << "فقط تسعمائة جنيه مصري لا غير";
        // An amount of exactly zero has no opening "فقط", unlike 0.004 below, which is not zero
        // but rounds to it.
        QTest::newRow("zero") << 0.0 << QString() << "صفر جنيه مصري لا غير";
        QTest::newRow("other currency") << 90.0 << "دولار"
                                        << "فقط تسعون دولار لا غير";
        // Other currencies have no smaller unit here, so 90.6 is rounded to 91 instead of being
        // split.
        QTest::newRow("other currency rounds") << 90.6 << "دولار"
                                               << "فقط واحد و تسعون دولار لا غير";
        QTest::newRow("zero in another currency") << 0.0 << "دولار"
                                                  << "صفر دولار لا غير";
        // When piasters follow, the pound is written "جنيه" alone; the full "جنيه مصري" is kept
        // for amounts without piasters.
        QTest::newRow("piasters") << 10.25 << QString() << "فقط عشرة جنيه و خمسة و عشرون قرش لا غير";
        QTest::newRow("half pound") << 10.5 << QString() << "فقط عشرة جنيه و خمسون قرش لا غير";
        // 0.003 of a pound is 0.3 piaster, which rounds to none, so the phrase is that of a whole
        // amount.
        QTest::newRow("piasters round to zero") << 12.003 << QString() << "فقط اثنا عشر جنيه مصري لا غير";
        QTest::newRow("currency name given as the default") << 900.0 << "جنيه مصري"
                                                            << "فقط تسعمائة جنيه مصري لا غير";
        // Fixed: a fraction that rounds to 100 piasters is carried into the pounds.
        QTest::newRow("carry 1.999") << 1.999 << QString() << "فقط اثنان جنيه مصري لا غير";
        // 0.996 of a pound is 99.6 piasters, rounded to 100, so ten pounds become eleven and no
        // piasters are left.
        QTest::newRow("carry 10.996") << 10.996 << QString() << "فقط أحد عشر جنيه مصري لا غير";
        // Fixed: a zero whole part is spelled "صفر" instead of nothing.
        QTest::newRow("below one pound") << 0.5 << QString() << "فقط صفر جنيه و خمسون قرش لا غير";
        QTest::newRow("below one piaster") << 0.004 << QString() << "فقط صفر جنيه مصري لا غير";
        QTest::newRow("below one unit of another currency") << 0.4 << "دولار"
                                                            << "فقط صفر دولار لا غير";
        QTest::newRow("negative") << -250.0 << QString() << "فقط سالب مائتان و خمسون جنيه مصري لا غير";
        // The sign is spelled before the whole part even when that part is zero, otherwise the
        // minus would be lost.
        QTest::newRow("negative with piasters") << -0.75 << QString() << "فقط سالب صفر جنيه و خمسة و سبعون قرش لا غير";
        // A value that is not a number gives the same phrase as zero.
        QTest::newRow("not a number") << qQNaN() << QString() << "صفر جنيه مصري لا غير";
        QTest::newRow("large") << 2500000.0 << QString() << "فقط مليونان و خمسمائة ألف جنيه مصري لا غير";
    }
    void phrases()
    {
        QFETCH(double, amount);
        QFETCH(QString, currency);
        QFETCH(QString, phrase);
        // An empty column calls convert() without a currency, which puts its default to the test;
        // passing the empty string would not.
        const QString words =
            currency.isEmpty() ? NumberToArabicWords::convert(amount) : NumberToArabicWords::convert(amount, currency);
        QCOMPARE(words, phrase);
    }

    void hugeAmountsDoNotFail()
    {
        // 1e300 is far beyond the range of qint64, so just the opening word is checked. Negative
        // infinity is read as zero, without a sign.
        QVERIFY(NumberToArabicWords::convert(1e300).startsWith(QStringLiteral("فقط ")));
        QVERIFY(NumberToArabicWords::convert(-qInf()).startsWith(QStringLiteral("صفر")));
        // The largest qint64 runs through the deepest grouping the type allows.
        QVERIFY(!NumberToArabicWords::convertGroup(std::numeric_limits<qint64>::max()).isEmpty());
    }
};

PUBLISHING_TEST(NumberWordsTest)
#include "number_words_test.moc"
