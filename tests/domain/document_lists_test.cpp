// The filters and cell texts of the document lists, with the worked cases of the lists'
// rules: both bounds on one day, a from-day after the to-day, empty and unreadable dates,
// the cash party "نقدي" and the pound "ج.م".
#include "domain/document_lists.h"
#include "support/test_registry.h"

#include <QTest>

using namespace DocumentLists;

namespace {
using OptText = std::optional<QString>;
using OptDate = std::optional<QDate>;
const QDate march5(2024, 3, 5);
} // namespace

// Qt Test runs a private slot once per row added by the slot of the same name plus _data, or once
// if there is none. The pairing goes by name, so both must be renamed together. QFETCH also finds
// its column by name and needs the type given to addColumn.
class DocumentListsTest : public QObject
{
    Q_OBJECT

private slots:
    // A range counts whole days with both ends included, so 23:59 on the last day passes and 00:00
    // on the next does not. Text that can't be read as a day passes whatever the range, which
    // keeps such a document in the list.
    void dateRule_data()
    {
        QTest::addColumn<OptDate>("from");
        QTest::addColumn<OptDate>("to");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("passes");
        // A row value must have exactly its column's type, so a missing bound is an empty OptDate
        // and march5 is wrapped. Plain string literals are stored as QString.
        const OptDate none;
        QTest::newRow("one day, same day late") << OptDate(march5) << OptDate(march5) << "2024-03-05 23:59" << true;
        QTest::newRow("one day, same day bare") << OptDate(march5) << OptDate(march5) << "2024-03-05" << true;
        QTest::newRow("one day, day before") << OptDate(march5) << OptDate(march5) << "2024-03-04 23:59" << false;
        QTest::newRow("one day, day after") << OptDate(march5) << OptDate(march5) << "2024-03-06 00:00" << false;
        // One bound alone filters nothing here: 2020-01-01 lies before the from-day and still
        // passes. RegisterFilter, tested further down, does apply a single bound.
        QTest::newRow("only from") << OptDate(march5) << none << "2020-01-01" << true;
        QTest::newRow("only to") << none << OptDate(march5) << "2030-01-01" << true;
        // A reversed range is not swapped. No day is both from 6 March on and up to 5 March, so a
        // readable date fails, while the unreadable one in the next row still passes.
        QTest::newRow("from after to") << OptDate(march5.addDays(1)) << OptDate(march5) << "2024-03-05" << false;
        QTest::newRow("from after to, unreadable") << OptDate(march5.addDays(1)) << OptDate(march5) << "أمس" << true;
        QTest::newRow("empty date") << OptDate(march5) << OptDate(march5) << "" << true;
        QTest::newRow("range end") << OptDate(march5) << OptDate(march5.addDays(3)) << "2024-03-08 10:00" << true;
        QTest::newRow("range start") << OptDate(march5) << OptDate(march5.addDays(3)) << "2024-03-05 00:00" << true;
        // The right shape is not enough, the day must exist: month 13 and 30 February count as
        // unreadable and pass, though neither is 5 March.
        QTest::newRow("no such month") << OptDate(march5) << OptDate(march5) << "2024-13-05 10:00" << true;
        QTest::newRow("no such day") << OptDate(march5) << OptDate(march5) << "2024-02-30" << true;
        QTest::newRow("one-digit month") << OptDate(march5) << OptDate(march5) << "2024-3-5" << true;
    }
    void dateRule()
    {
        QFETCH(OptDate, from);
        QFETCH(OptDate, to);
        QFETCH(QString, date);
        QFETCH(bool, passes);
        Filter f;
        f.from = from;
        f.to = to;
        QCOMPARE(f.passesDate(date), passes);
        // The keys a list keeps per row give the same answer.
        QCOMPARE(f.passes(keysOf(date, OptText(), OptText())), passes);
    }

    // The choice "الكل" and an empty party each switch their part of the filter off; where both
    // are set, both must match. A document with a missing or empty currency counts as pounds, and
    // one with a missing or empty party name as the cash party.
    void currencyAndPartyRules_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<OptText>("party");
        QTest::addColumn<OptText>("docCurrency");
        QTest::addColumn<OptText>("docParty");
        QTest::addColumn<bool>("passes");
        QTest::newRow("all, anything") << "الكل" << OptText() << OptText("دولار") << OptText() << true;
        QTest::newRow("pound, no currency") << "ج.م" << OptText() << OptText() << OptText("أ") << true;
        QTest::newRow("pound, dollars") << "ج.م" << OptText() << OptText("دولار") << OptText("أ") << false;
        QTest::newRow("dollar, dollars") << "دولار" << OptText() << OptText("دولار") << OptText("أ") << true;
        QTest::newRow("pound, empty currency name") << "ج.م" << OptText() << OptText("") << OptText("أ") << true;
        QTest::newRow("dollar, no currency") << "دولار" << OptText() << OptText() << OptText("أ") << false;
        QTest::newRow("party and currency, both match")
            << "دولار" << OptText("مكتبة") << OptText("دولار") << OptText("مكتبة") << true;
        QTest::newRow("party and currency, party differs")
            << "دولار" << OptText("مكتبة") << OptText("دولار") << OptText("دار") << false;
        QTest::newRow("cash party, none") << "الكل" << OptText("نقدي") << OptText() << OptText() << true;
        QTest::newRow("cash party, empty name") << "الكل" << OptText("نقدي") << OptText() << OptText("") << true;
        QTest::newRow("cash party, named") << "الكل" << OptText("نقدي") << OptText() << OptText("مكتبة") << false;
        QTest::newRow("named party") << "الكل" << OptText("مكتبة") << OptText() << OptText("مكتبة") << true;
    }
    void currencyAndPartyRules()
    {
        QFETCH(QString, currency);
        QFETCH(OptText, party);
        QFETCH(OptText, docCurrency);
        QFETCH(OptText, docParty);
        QFETCH(bool, passes);
        Filter f;
        f.currency = currency;
        f.party = party;
        // No bound is set, so the fixed date can't decide the result. The direct call and the one
        // through keysOf must agree, so a change in how one treats missing names has to reach the
        // other.
        QCOMPARE(f.passes(QStringLiteral("2024-01-01"), docCurrency, docParty), passes);
        QCOMPARE(f.passes(keysOf(QStringLiteral("2024-01-01"), docCurrency, docParty)), passes);
        // Choosing the cash party sets party too, so it makes the filter active. The expected
        // value leaves dates out because this test sets none.
        QCOMPARE(f.isActive(), currency != "الكل" || party.has_value());
    }

    void boxEntriesKeepFirstAppearance()
    {
        // The missing and the empty name share one cash entry, placed where the first of them
        // appeared, and the second "ب" is dropped. The expected list stands in parentheses because
        // the macro would otherwise split it at its commas.
        QCOMPARE(partyOptions({OptText("ب"), OptText(), OptText("أ"), OptText("ب"), OptText("")}),
                 (QStringList{"ب", "نقدي", "أ"}));
        // The "all" entry and the pound lead whatever the input order, here ahead of the dollar
        // that comes first. The rest follow in order of appearance, first list before second,
        // without repeats.
        QCOMPARE(currencyOptions({OptText("دولار"), OptText(), OptText("ج.م"), OptText("يورو")},
                                 {OptText("ريال"), OptText("دولار")}),
                 (QStringList{"الكل", "ج.م", "دولار", "يورو", "ريال"}));
    }

    void cellTexts()
    {
        // The second argument matters only when the first is true: with false, "bank" still gives
        // the deferred text.
        QCOMPARE(paymentBadge(true, "bank").text, QStringLiteral("بنك"));
        QCOMPARE(paymentBadge(true, "treasury").text, QStringLiteral("نقدي"));
        QCOMPARE(paymentBadge(false, "bank").text, QStringLiteral("آجل"));
        // Invoice amounts keep their fraction and show at least one decimal, so 1500 becomes
        // 1500.0. Return amounts below are rounded to whole numbers instead, 1450.5 to 1451.
        QCOMPARE(invoiceNet(1500), QStringLiteral("1500.0 ج.م"));
        QCOMPARE(invoiceNet(1450.25), QStringLiteral("1450.25 ج.م"));
        QCOMPARE(invoiceCurrencyLine(OptText("دولار"), 30.5), OptText("30.5 دولار"));
        QCOMPARE(invoiceCurrencyLine(OptText(), 30.5), OptText());
        QCOMPARE(returnNet(1450.5, OptText(), std::nullopt), QStringLiteral("1451 ج.م"));
        // With a currency named, the pound amount is ignored and the currency amount is rounded,
        // 29.5 to 30. If that amount is missing, the text shows 0 and does not fall back to
        // pounds.
        QCOMPARE(returnNet(1450.5, OptText("دولار"), 29.5), QStringLiteral("30 دولار"));
        QCOMPARE(returnNet(10, OptText("دولار"), std::nullopt), QStringLiteral("0 دولار"));
        QCOMPARE(originalNumber(12), QStringLiteral("#12"));
        QCOMPARE(originalNumber(std::nullopt), QStringLiteral("#-"));
    }

    // Each bound works on its own here, and an unreadable day passes. The search text is looked
    // for inside the number, name, phone and date text, and one hit is enough; an empty search
    // excludes nothing.
    void registerFilter_data()
    {
        QTest::addColumn<OptDate>("from");
        QTest::addColumn<OptDate>("to");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("date");
        QTest::addColumn<bool>("passes");
        const OptDate none;
        // Exactly the chosen days, not one more on each side.
        QTest::newRow("from day itself") << OptDate(march5) << none << ""
                                         << "2024-03-05 09:00" << true;
        QTest::newRow("day before from") << OptDate(march5) << none << ""
                                         << "2024-03-04 09:00" << false;
        QTest::newRow("to day itself") << none << OptDate(march5) << ""
                                       << "2024-03-05" << true;
        QTest::newRow("day after to") << none << OptDate(march5) << ""
                                      << "2024-03-06" << false;
        QTest::newRow("unreadable day") << OptDate(march5) << OptDate(march5) << ""
                                        << "غير معروف" << true;
        // A part of the number is enough: 17 is found in 170, and in none of the other three
        // texts.
        QTest::newRow("number") << none << none << "17"
                                << "2024-01-01" << true;
        QTest::newRow("name any case") << none << none << "ahmed"
                                       << "2024-01-01" << true;
        QTest::newRow("phone") << none << none << "0100"
                               << "2024-01-01" << true;
        QTest::newRow("date text") << none << none << "2024-01"
                                   << "2024-01-01" << true;
        QTest::newRow("no match") << none << none << "xyz"
                                  << "2024-01-01" << false;
    }
    void registerFilter()
    {
        QFETCH(OptDate, from);
        QFETCH(OptDate, to);
        QFETCH(QString, search);
        QFETCH(QString, date);
        QFETCH(bool, passes);
        // The first two values share a type, so swapping them would still compile and turn the
        // range around.
        RegisterFilter f{from, to, search};
        QCOMPARE(f.passes(QStringLiteral("170"), date, QStringLiteral("Ahmed Ali"), QStringLiteral("01001234")),
                 passes);
    }

    // A typed quantity must be a whole number from 1 up to the source's count, 5 in these rows.
    // Anything else gives an empty optional: 6 is not cut down to 5, nor 2.5 to 2.
    void packingQuantities_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<int>>("quantity");
        QTest::newRow("in range") << "3" << std::optional<int>(3);
        QTest::newRow("all copies") << "5" << std::optional<int>(5);
        QTest::newRow("more than the source") << "6" << std::optional<int>();
        QTest::newRow("zero") << "0" << std::optional<int>();
        QTest::newRow("negative") << "-2" << std::optional<int>();
        QTest::newRow("letters") << "ab" << std::optional<int>();
        QTest::newRow("fraction") << "2.5" << std::optional<int>();
    }
    void packingQuantities()
    {
        QFETCH(QString, typed);
        QFETCH(std::optional<int>, quantity);
        QCOMPARE(packingQuantity(typed, 5), quantity);
    }

    void packingLineFindsItsBookByIdThenByName()
    {
        // A type local to this test is accepted, so matchedBook doesn't depend on one fixed book
        // type. The list below fills the fields by position, id first.
        struct Book
        {
            QString id, bookName;
        };
        const QList<Book> books{{"b1", "الأيام"}, {"b2", "الأيام"}, {"b3", "اللص والكلاب"}};
        // The id wins over the name: b1 has the same name and comes earlier, yet index 1 is
        // returned. With an unknown id the first book of that name is taken, index 0. Names are
        // compared exactly, so one trailing blank gives -1.
        QCOMPARE(matchedBook(books, "b2", "الأيام"), 1);
        QCOMPARE(matchedBook(books, "gone", "الأيام"), 0);
        QCOMPARE(matchedBook(books, "gone", "الأيام "), -1);
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output must be included at its end; without it the
// class's meta-object code would be missing at link time.
PUBLISHING_TEST(DocumentListsTest)
#include "document_lists_test.moc"
