// The company name split over the home screen's two lines.
#include "domain/company_name.h"
#include "support/test_registry.h"

#include <QTest>

// Checks how one company name is divided into a first and a second line. The table gives a typed
// name and the two lines expected from it, and the test slot splits each name once and compares
// both halves. The rows cover names divided by length, names with a typed line break, and names
// too short to divide.
class CompanyNameTest : public QObject
{
    Q_OBJECT

private slots:
    void companyNameLines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("two words") << "دار النشر"
                                   << "دار"
                                   << "النشر";
        // Splitting after the first word gives 3 against 8 characters, after the second 7 against
        // 4, so the more even second split is taken.
        QTest::newRow("3,3,4 letters") << "abc def ghij"
                                       << "abc def"
                                       << "ghij";
        QTest::newRow("four equal words") << "aaa bbb ccc ddd"
                                          << "aaa bbb"
                                          << "ccc ddd";
        // Both splits are equally uneven, 2 against 5 and 5 against 2.
        QTest::newRow("tie takes the earlier split") << "ab cd ef"
                                                     << "ab"
                                                     << "cd ef";
        // Everything after the first break goes to the second line, with further breaks turned
        // into blanks.
        QTest::newRow("line break decides") << " first line \nsecond\nthird "
                                            << "first line"
                                            << "second third";
        QTest::newRow("line break with empty rest splits words") << "aa bb\n  "
                                                                 << "aa"
                                                                 << "bb";
        // With nothing to divide, the second line stays empty.
        QTest::newRow("one word") << "  مكتبة  "
                                  << "مكتبة"
                                  << "";
        QTest::newRow("runs of blanks") << "a   b\tc"
                                        << "a"
                                        << "b c";
        QTest::newRow("built-in name") << "مؤسسة تافولين للطباعة والنشر"
                                       << "مؤسسة تافولين"
                                       << "للطباعة والنشر";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void companyNameLines()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto lines = CompanyName::companyNameLines(name);
        QCOMPARE(lines.first, first);
        QCOMPARE(lines.second, second);
    }
};

PUBLISHING_TEST(CompanyNameTest)
#include "company_name_test.moc"
