// The scanner that finds a JSON array's elements without parsing them (long list answers are
// parsed a piece at a time along its cuts).
#include "services/json_elements.h"
#include "support/test_registry.h"

#include <QTest>

// Checks that JsonElements finds the byte range of each top-level element of an array, or reports
// that the text is not one complete array. One table serves two tests: split() is compared with
// the expected pieces, then a Splitter fed growing prefixes is compared with split(). The second
// test therefore relies on the first for what is correct.
class JsonElementsTest : public QObject
{
    Q_OBJECT
private slots:
    // Ordinary strings only: moc misreads raw strings holding JSON escapes.
    void split_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Tells an empty array, which is a result with no elements, from a text that gives no
        // result; both have an empty list in the next column.
        QTest::addColumn<bool>("array");
        QTest::addColumn<QList<QByteArray>>("elements");
        const QList<QByteArray> none;
        // Arrays: each element's bytes, blanks around them excluded.
        QTest::newRow("empty") << QByteArray("[]") << true << none;
        QTest::newRow("empty with blanks") << QByteArray(" \r\n[ \t\n]\n") << true << none;
        // Ranges are offsets into the text: "1" is 1 to 2 and "-2.5e3" is 3 to 9, the end being
        // excluded.
        QTest::newRow("scalars") << QByteArray("[1,-2.5e3,true,null]") << true
                                 << QList<QByteArray>{"1", "-2.5e3", "true", "null"};
        // Blanks inside an element are kept, as in the object here.
        QTest::newRow("blanks between") << QByteArray("[ 1 ,\n\"a\"\t,\r\n{\"b\" : 2} ]") << true
                                        << QList<QByteArray>{"1", "\"a\"", "{\"b\" : 2}"};
        // The escaped quote does not end the string, so the bracket after it is still text.
        QTest::newRow("escaped quote and bracket")
            << QByteArray("[\"a\\\"]\", \"b\"]") << true << QList<QByteArray>{"\"a\\\"]\"", "\"b\""};
        // Two backslashes are one escaped backslash, so the quote after them closes the string;
        // after three, the quote is itself escaped. Looking only at the byte before a quote would
        // confuse the two.
        QTest::newRow("escaped backslash before the quote")
            << QByteArray("[\"a\\\\\", \"b\\\\\\\"c\"]") << true << QList<QByteArray>{"\"a\\\\\"", "\"b\\\\\\\"c\""};
        QTest::newRow("brackets and commas in texts") << QByteArray("[{\"k\":\"[{,}]\"},\"]\",\",\",2]") << true
                                                      << QList<QByteArray>{"{\"k\":\"[{,}]\"}", "\"]\"", "\",\"", "2"};
        // Only commas directly inside the outer array separate elements, so this text has four.
        QTest::newRow("nested") << QByteArray("[[1,[2,3]],[],{\"a\":[{},{\"b\":[]}]},{}]") << true
                                << QList<QByteArray>{"[1,[2,3]]", "[]", "{\"a\":[{},{\"b\":[]}]}", "{}"};
        // The Arabic comma is not the JSON comma, and its UTF-8 bytes contain no ASCII byte that
        // could be taken for one. Escapes stay undecoded in the element.
        QTest::newRow("arabic and escapes")
            << QByteArray("[{\"اسم\":\"كتاب، \\u0628 [ثان]\"},{\"n\":\"\\n\"}]") << true
            << QList<QByteArray>{"{\"اسم\":\"كتاب، \\u0628 [ثان]\"}", "{\"n\":\"\\n\"}"};
        // Not one array: none, so that the whole text is parsed and that parse names the fault.
        QTest::newRow("empty text") << QByteArray("") << false << none;
        QTest::newRow("blanks only") << QByteArray(" \n ") << false << none;
        // The array inside the object is not searched for; the outermost value decides.
        QTest::newRow("object") << QByteArray("{\"a\":[1,2]}") << false << none;
        QTest::newRow("scalar") << QByteArray("3") << false << none;
        // Elements already seen are not handed out when the closing bracket is lacking.
        QTest::newRow("truncated after an element") << QByteArray("[1,2") << false << none;
        QTest::newRow("truncated after a comma") << QByteArray("[1,") << false << none;
        QTest::newRow("truncated inside an object") << QByteArray("[{\"a\":1},{\"b\":") << false << none;
        QTest::newRow("truncated inside a text") << QByteArray("[\"abc") << false << none;
        QTest::newRow("text closed only by an escaped quote") << QByteArray("[\"a\\\"]") << false << none;
        QTest::newRow("only the opening") << QByteArray("[") << false << none;
        QTest::newRow("empty element") << QByteArray("[1,,2]") << false << none;
        QTest::newRow("leading comma") << QByteArray("[,1]") << false << none;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << false << none;
        QTest::newRow("closed by a brace") << QByteArray("[1}") << false << none;
        // The bracket cannot close the brace, so the kinds must match and not just the depth.
        QTest::newRow("unbalanced inside") << QByteArray("[{]") << false << none;
        // Only blanks may follow the closing bracket.
        QTest::newRow("something after the array") << QByteArray("[1] x") << false << none;
        QTest::newRow("two arrays") << QByteArray("[1],[2]") << false << none;
    }
    void split()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, array);
        QFETCH(QList<QByteArray>, elements);
        const std::optional<QList<JsonElements::Range>> found = JsonElements::split(text);
        QCOMPARE(found.has_value(), array);
        // A refusal that was expected has passed the check above and has no ranges to compare.
        if (!found) return;
        QList<QByteArray> got;
        for (const JsonElements::Range &range : *found)
            got << text.mid(range.begin, range.end - range.begin);
        QCOMPARE(got, elements);
    }

    // The same texts arriving in runs of every length from one byte to the whole: the
    // elements found as they came are split()'s.
    void splitWhileArriving_data() { split_data(); }
    void splitWhileArriving()
    {
        QFETCH(QByteArray, text);
        const std::optional<QList<JsonElements::Range>> whole = JsonElements::split(text);
        // Empty text has size 0, and qMax still gives it one pass.
        for (qsizetype run = 1; run <= qMax<qsizetype>(1, text.size()); ++run) {
            JsonElements::Splitter splitter;
            // Each call passes everything received so far, not just the new bytes: 8 bytes in runs
            // of 3 feed the first 3, then the first 6, and leave the whole to finish().
            for (qsizetype arrived = run; arrived < text.size(); arrived += run)
                splitter.feed(QByteArrayView(text).first(arrived));
            // At the longest run nothing was fed, so finish() has to do all the work. Equality
            // also covers texts for which both give no result.
            QCOMPARE(splitter.finish(text), whole);
        }
    }
};

PUBLISHING_TEST(JsonElementsTest)
#include "json_elements_test.moc"
