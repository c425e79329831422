// The list filters' rules: the day of a stored date text, day ranges with both bound days
// counted, typed searches and choices.
#include "domain/list_filters.h"
#include "support/test_registry.h"

#include <QTest>

using Filters::DateRange;
// Checks the filters against literal days, ranges and search texts. Filters::dayOf turns a stored
// text into a day, and an invalid QDate stands for a text that cannot be read. DateRange::contains
// accepts such a day, so the two rules together keep entries with unreadable dates in a list. A
// loop over many dates also compares dayOf with Qt's own parser, and the last table covers
// searching by part of a text and choosing by the whole text.
Q_DECLARE_METATYPE(DateRange)

class ListFiltersTest : public QObject
{
    Q_OBJECT
private slots:
    void dayOfStoredText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("day");
        QTest::newRow("date and time") << "2024-03-05 14:30" << QDate(2024, 3, 5);
        QTest::newRow("day alone") << "2024-03-05" << QDate(2024, 3, 5);
        QTest::newRow("seconds and fraction") << "2024-12-31 23:59:59.123" << QDate(2024, 12, 31);
        QTest::newRow("slashes are not read") << "2024/03/05" << QDate();
        // A day past the month's end is refused, not carried over to 1 March.
        QTest::newRow("no such day") << "2024-02-30 10:00" << QDate();
        QTest::newRow("empty") << "" << QDate();
        // The text is not trimmed: the year has to start at the first character.
        QTest::newRow("leading blank") << " 2024-03-05" << QDate();
        QTest::newRow("leap day") << "2024-02-29 08:00" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "2023-02-29" << QDate();
        QTest::newRow("month 13") << "2024-13-01" << QDate();
        QTest::newRow("month 0") << "2024-00-10" << QDate();
        QTest::newRow("day 0") << "2024-03-00" << QDate();
        QTest::newRow("year 0") << "0000-03-05" << QDate();
        QTest::newRow("one-digit month and day") << "2024-3-5" << QDate();
        QTest::newRow("letter among the digits") << "2024-03-0x" << QDate();
        // What follows the ten characters of the day matters: a blank before the time is accepted,
        // a letter is not.
        QTest::newRow("trailing letter") << "2024-03-05x" << QDate();
        // The expected day comes from Qt's parser instead of a literal, so the case asks for
        // agreement with it however it treats these digits.
        QTest::newRow("Arabic-Indic digits") << "٢٠٢٤-٠٣-٠٥" << QDate::fromString("٢٠٢٤-٠٣-٠٥", "yyyy-MM-dd");
    }
    void dayOfStoredText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, day);
        QCOMPARE(Filters::dayOf(text), day);
    }

    // The stored form is read without the format parser: it must agree with it on every
    // "dddd-dd-dd" text, impossible months and days included.
    void dayOfAgreesWithTheFormatParser()
    {
        int checked = 0;
        // The years include 0, which QDate does not have, the leap century 2000, and 1900 and
        // 2100, which are not leap years. Months and days run one step past both ends of their
        // valid ranges, or further for short months.
        for (int year : {0, 1, 99, 1000, 1900, 2000, 2023, 2024, 2100, 9999})
            for (int month = 0; month <= 13; ++month)
                for (int day = 0; day <= 32; ++day) {
                    const QString text = QString::asprintf("%04d-%02d-%02d", year, month, day);
                    const QDate parsed = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
                    // Two invalid dates compare equal, so a text refused by both sides passes. The
                    // first difference stops the case and names the text.
                    if (Filters::dayOf(text + QStringLiteral(" 12:00")) != parsed) QFAIL(qPrintable(text));
                    ++checked;
                }
        // Guards against loops that run short: 10 years, 14 months and 33 days make 4620 texts.
        QCOMPARE(checked, 10 * 14 * 33);
    }

    void rangeContains_data()
    {
        QTest::addColumn<DateRange>("range");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("inside");
        const DateRange march5to7{QDate(2024, 3, 5), QDate(2024, 3, 7)};
        QTest::newRow("first day") << march5to7 << QDate(2024, 3, 5) << true;
        QTest::newRow("last day") << march5to7 << QDate(2024, 3, 7) << true;
        QTest::newRow("day before") << march5to7 << QDate(2024, 3, 4) << false;
        QTest::newRow("day after") << march5to7 << QDate(2024, 3, 8) << false;
        // An invalid day is inside even a range closed at both ends.
        QTest::newRow("unreadable day stays") << march5to7 << QDate() << true;
        QTest::newRow("open start") << DateRange{std::nullopt, QDate(2024, 3, 7)} << QDate(1990, 1, 1) << true;
        QTest::newRow("open end") << DateRange{QDate(2024, 3, 5), std::nullopt} << QDate(2099, 1, 1) << true;
        // bothOrNone drops a lone bound, so a day in 2000 is inside. A DateRange built directly
        // with the same start would leave it out.
        QTest::newRow("both chosen only: one bound is no filter")
            << DateRange::bothOrNone(QDate(2024, 3, 5), std::nullopt) << QDate(2000, 1, 1) << true;
        QTest::newRow("both chosen") << DateRange::bothOrNone(QDate(2024, 3, 5), QDate(2024, 3, 5)) << QDate(2024, 3, 6)
                                     << false;
    }
    void rangeContains()
    {
        QFETCH(DateRange, range);
        QFETCH(QDate, day);
        QFETCH(bool, inside);
        QCOMPARE(range.contains(day), inside);
    }

    void searchAndChoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty query") << ""
                                     << "anything" << true;
        QTest::newRow("blank query") << "  "
                                     << "" << true;
        QTest::newRow("inside") << "النيل"
                                << "مكتبة النيل للنشر" << true;
        // The outer blanks go before the search, and the rest may match in the middle of a word.
        QTest::newRow("trimmed") << " نيل "
                                 << "مكتبة النيل" << true;
        QTest::newRow("letter case") << "DAR"
                                     << "dar alef" << true;
        // Blanks inside the query are not merged, so two of them do not match the single one in
        // the value.
        QTest::newRow("inner blanks kept") << "مكتبة  النيل"
                                           << "مكتبة النيل" << false;
        QTest::newRow("missing") << "الشروق"
                                 << "مكتبة النيل" << false;
    }
    void searchAndChoice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(bool, matches);
        QCOMPARE(Filters::SearchQuery(typed).matches(value), matches);
        // No choice lets every value through, while a set choice has to equal the whole value: one
        // extra letter is enough to refuse it, unlike a search.
        QVERIFY(Filters::matchesChoice(value, std::nullopt));
        QVERIFY(Filters::matchesChoice(value, value));
        QVERIFY(!Filters::matchesChoice(value, value + QLatin1Char('x')));
    }
};

PUBLISHING_TEST(ListFiltersTest)

#include "list_filters_test.moc"
