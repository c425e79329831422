// The shared field readers and writers that every record is built on.
#include "model_test_util.h"
#include "models/json_read.h"
#include "models/json_write.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QTest>
#include <cmath>

using namespace ModelTest;

namespace {
// Reads keys "a", else "b", with the reader named by kind; none becomes an invalid QVariant.
QVariant readField(const QString &kind, const QJsonObject &map)
{
    // The order is a preference: "b" is consulted when "a" is absent or null.
    const JsonRead::Keys keys{"a", "b"};
    // A generic lambda is used since the optional readers return different value types.
    auto wrap = [](const auto &optional) { return optional ? QVariant(*optional) : QVariant(); };
    // The fallbacks in this function ("fallback", -1 and -1.5) differ from an empty text and from
    // 0, so a test can see whether a default was used or a value was read.
    if (kind == u"text") return JsonRead::text(map, keys, QStringLiteral("fallback"));
    if (kind == u"optText") return wrap(JsonRead::optionalText(map, keys));
    if (kind == u"reqText") return JsonRead::requiredText(map, keys);
    if (kind == u"int") return JsonRead::integer(map, keys, -1);
    if (kind == u"optInt") return wrap(JsonRead::optionalInteger(map, keys));
    if (kind == u"real") return JsonRead::real(map, keys, -1.5);
    if (kind == u"optReal") return wrap(JsonRead::optionalReal(map, keys));
    if (kind == u"flag") return JsonRead::flag(map, keys);
    // A misspelt kind in a table row stops the run, so it cannot pass for a missing value.
    qFatal("unknown kind");
}

// The same read through a Record of the map (by position through its layout).
QVariant readRecordField(const QString &kind, const JsonRead::Record &record)
{
    // Keys, kinds and fallbacks must match readField() one by one, because the two results are
    // compared with each other. A kind added there has to be added here too.
    const JsonRead::Keys keys{"a", "b"};
    auto wrap = [](const auto &optional) { return optional ? QVariant(*optional) : QVariant(); };
    if (kind == u"text") return JsonRead::text(record, keys, QStringLiteral("fallback"));
    if (kind == u"optText") return wrap(JsonRead::optionalText(record, keys));
    if (kind == u"reqText") return JsonRead::requiredText(record, keys);
    if (kind == u"int") return JsonRead::integer(record, keys, -1);
    if (kind == u"optInt") return wrap(JsonRead::optionalInteger(record, keys));
    if (kind == u"real") return JsonRead::real(record, keys, -1.5);
    if (kind == u"optReal") return wrap(JsonRead::optionalReal(record, keys));
    if (kind == u"flag") return JsonRead::flag(record, keys);
    qFatal("unknown kind");
}

// A read's value, or its failure's text.
template <typename Read>
QString outcome(Read read)
{
    // Turning success and failure into one text lets a single QCOMPARE check that two ways of
    // reading agree in both cases, including the wording of the failure.
    try {
        const QVariant value = read();
        // A list is joined by hand because QVariant turns a QStringList into text just when it
        // holds exactly one element.
        QString shown = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QStringLiteral(", "))
                                                                 : value.toString();
        // The text of -0.0 is "0": its sign is shown apart.
        if (value.typeId() == QMetaType::Double && std::signbit(value.toDouble()))
            shown += QStringLiteral(" (sign bit)");
        // The type name is part of the text, so an int 3 gives "value int 3" and a double 3 gives
        // "value double 3". Both arguments are filled in at once, so a "%1" inside a value is not
        // taken for a place marker.
        return QStringLiteral("value %1 %2").arg(QString::fromLatin1(value.typeName()), shown);
    } catch (const FormatException &error) {
        return QStringLiteral("failure ") + error.message();
    }
}
} // namespace

// One table of kinds and maps drives two slots: fields() checks each read against a written
// expectation, and recordReadsAsTheObject() then uses the plain object read as the yardstick for
// Record. Later slots cover what a single map cannot show: lists of mixed keys, remembered
// layouts, shared texts and date texts.
class JsonReadTest : public QObject
{
    Q_OBJECT
private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QVariant>("expected");

        // A row that must fail leaves out the expected value; the invalid QVariant it gets instead
        // is not looked at. For rows that must succeed, an invalid QVariant stands for "no value".
        auto row = [](const char *name, const char *kind, const char *map, bool fails, QVariant expected = {}) {
            QTest::newRow(name) << QString::fromLatin1(kind) << QByteArray(map) << fails << expected;
        };
        // Texts
        row("text", "text", R"({"a":"x"})", false, QStringLiteral("x"));
        row("text absent", "text", R"({})", false, QStringLiteral("fallback"));
        row("text null", "text", R"({"a":null})", false, QStringLiteral("fallback"));
        // A null passes the read on to the next key.
        row("text null takes second key", "text", R"({"a":null,"b":"y"})", false, QStringLiteral("y"));
        row("text first key wins", "text", R"({"a":"x","b":"y"})", false, QStringLiteral("x"));
        // An empty text is a value, so the read stops at "a" and does not go on to "y".
        row("text empty is kept", "text", R"({"a":"","b":"y"})", false, QString(""));
        row("text from number", "text", R"({"a":5})", true);
        row("text from flag", "text", R"({"a":true})", true);
        row("text from object", "text", R"({"a":{}})", true);
        // With "a" absent, "b" is the key consulted, and its wrong kind fails the read instead of
        // giving the fallback.
        row("text wrong kind in second key", "text", R"({"b":5})", true);
        row("optional text absent", "optText", R"({})", false, QVariant());
        row("optional text", "optText", R"({"b":"y"})", false, QStringLiteral("y"));
        row("optional text from number", "optText", R"({"a":1})", true);
        row("required text", "reqText", R"({"a":"id1"})", false, QStringLiteral("id1"));
        row("required text absent", "reqText", R"({})", true);
        row("required text null", "reqText", R"({"a":null})", true);
        row("required text from number", "reqText", R"({"a":7})", true);
        // Integers
        row("integer", "int", R"({"a":12})", false, 12);
        row("integer negative", "int", R"({"a":-3})", false, -3);
        row("integer absent", "int", R"({})", false, -1);
        row("integer second key", "int", R"({"b":4})", false, 4);
        // 12.5 is refused; cutting it to 12 would hide a wrong value.
        row("integer from fraction", "int", R"({"a":12.5})", true);
        row("integer from text", "int", R"({"a":"12"})", true);
        row("integer from flag", "int", R"({"a":true})", true);
        // 3000000000 is above 2147483647 and would wrap if it were simply cast to an int.
        row("integer out of range", "int", R"({"a":3000000000})", true);
        // This is one below -2147483648, the smallest 32-bit int.
        row("integer below range", "int", R"({"a":-2147483649})", true);
        // What counts is the value and not the spelling: 3.0 here and 3e2 in the next row are
        // whole, so they read as 3 and 300.
        row("integer written as real", "int", R"({"a":3.0})", false, 3);
        row("integer with exponent", "int", R"({"a":3e2})", false, 300);
        row("integer minus zero", "int", R"({"a":-0})", false, 0);
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold exactly,
        // and it lies far outside the int range as well.
        row("integer beyond exact", "int", R"({"a":9007199254740993})", true);
        row("optional integer absent", "optInt", R"({"a":null})", false, QVariant());
        row("optional integer", "optInt", R"({"a":9})", false, 9);
        row("optional integer from text", "optInt", R"({"a":"9"})", true);
        // Reals
        row("real from integer", "real", R"({"a":100})", false, 100.0);
        row("real", "real", R"({"a":12.75})", false, 12.75);
        row("real absent", "real", R"({})", false, -1.5);
        // Equality treats -0.0 and 0.0 as the same, so these rows pass with either sign here. The
        // sign is compared in recordReadsAsTheObject(), where outcome() spells it out.
        row("real minus zero", "real", R"({"a":-0})", false, 0.0);
        row("real minus zero written as real", "real", R"({"a":-0.0})", false, 0.0);
        row("real minus zero with exponent", "real", R"({"a":-0e5})", false, 0.0);
        row("real with exponent", "real", R"({"a":-1.25E-2})", false, -0.0125);
        // With 24 digits the number fits no 64-bit integer, so it has to be read as the nearest
        // double.
        row("real of many digits", "real", R"({"a":123456789012345678901234})", false, 123456789012345678901234.0);
        row("real from text", "real", R"({"a":"12.5"})", true);
        row("real from flag", "real", R"({"a":false})", true);
        row("optional real absent", "optReal", R"({})", false, QVariant());
        row("optional real", "optReal", R"({"b":0.5})", false, 0.5);
        row("optional real from list", "optReal", R"({"a":[1]})", true);
        // Flags: true only for the number 1; never a failure
        row("flag 1", "flag", R"({"a":1})", false, true);
        row("flag 1.0", "flag", R"({"a":1.0})", false, true);
        row("flag 0", "flag", R"({"a":0})", false, false);
        row("flag 2", "flag", R"({"a":2})", false, false);
        // JSON true is not the number 1, so this flag reads as false, and without a failure.
        row("flag JSON true", "flag", R"({"a":true})", false, false);
        row("flag text 1", "flag", R"({"a":"1"})", false, false);
        row("flag absent", "flag", R"({})", false, false);
        row("flag null takes second key", "flag", R"({"a":null,"b":1})", false, true);
        // 0 is a value and settles the flag; just an absent or null "a" would let the 1 in "b"
        // count.
        row("flag first key wins", "flag", R"({"a":0,"b":1})", false, false);
    }

    void fields()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        QFETCH(bool, fails);
        QFETCH(QVariant, expected);
        const QJsonObject object = json(map.constData());
        if (fails) {
            try {
                readField(kind, object);
                // QFAIL leaves the slot at once, so a read that wrongly succeeds is reported and
                // does not slip past the handler.
                QFAIL("the read did not fail");
            } catch (const FormatException &error) {
                // The text names the field so that a failed list read can be traced.
                QVERIFY2(error.message().contains(u"\"a\"") || error.message().contains(u"\"b\""),
                         qPrintable(error.message()));
            }
        } else {
            QCOMPARE(readField(kind, object), expected);
        }
    }

    // A Record reads every case exactly as the object itself: the same value or the same
    // failure, whether its layout is new, known from objects of the same keys with other
    // values, or known from a record that read other keys of it; and so does a Record of
    // the object scanned from its text.
    void recordReadsAsTheObject_data() { fields_data(); }
    // The plain object read sets the expectation, and each way of building a Record must give the
    // same outcome text. The fresh records inside the loop matter, since each of them may meet a
    // layout that an earlier one left behind.
    void recordReadsAsTheObject()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        const QJsonObject object = json(map.constData());
        const QString expected = outcome([&] { return readField(kind, object); });
        // Same keys, other values: texts where the case has numbers and the reverse.
        QJsonObject sibling;
        // For {"a":5,"b":"y"} the sibling is {"a":"t","b":3}: the same keys with the kinds
        // swapped. A layout that carried over anything about the values, and not just the keys,
        // would give a wrong read here.
        for (auto it = object.begin(); it != object.end(); ++it)
            sibling.insert(it.key(), it.value().isString() ? QJsonValue(3) : QJsonValue(QStringLiteral("t")));
        // The first round can meet a layout for the first time; the later rounds meet it after it
        // has been used for both objects and for other key orders.
        for (int round = 0; round < 3; ++round) {
            const JsonRead::Record record(object);
            QCOMPARE(outcome([&] { return readRecordField(kind, record); }), expected);
            const JsonRead::Record other(sibling);
            QCOMPARE(outcome([&] { return readRecordField(kind, other); }),
                     outcome([&] { return readField(kind, sibling); }));
            // Another reader of the same layout, asking for other keys first.
            const JsonRead::Record again(object);
            // Asking for "b" before "a" must not disturb what the layout knows of the usual order,
            // which is why the original read is repeated two lines below.
            QCOMPARE(JsonRead::find(again, {"b", "a"}).value, JsonRead::find(object, {"b", "a"}).value);
            // None of the table's maps has a "c", so this checks that a missing key is reported
            // the same way by both lookups.
            QCOMPARE(JsonRead::find(again, "c").value, JsonRead::find(object, "c").value);
            QCOMPARE(outcome([&] { return readRecordField(kind, again); }), expected);
            JsonScan::Objects scanned;
            // The range covers the whole text, which holds a single object, so the last argument
            // is 1.
            QVERIFY(scanned.scan(map, 0, map.size(), 1));
            const JsonRead::Record fromText(scanned, scanned.element(0));
            QCOMPARE(outcome([&] { return readRecordField(kind, fromText); }), expected);
            const JsonRead::Record fromTextAgain(scanned, scanned.element(0));
            QCOMPARE(JsonRead::find(fromTextAgain, {"b", "a"}).value, JsonRead::find(object, {"b", "a"}).value);
        }
    }

    // Records of one list whose keys differ from the list's layout (keys written in another
    // order, a key missing, an extra key, a null in the middle) read as by lookup.
    void recordsOfMixedLayouts()
    {
        // The fourth entry has no price. In the fifth, "aaa" sorts before the other keys and
        // shifts them all by one place. The eighth has as many keys as the first but "nam" for
        // "name", so counting keys is not enough to recognise a layout. The ninth and tenth must
        // fail, and the eleventh must read well after them.
        const char *list = R"([
            {"id":"1","name":"a","price":1.5,"count":2,"note":null},
            {"id":"2","name":"b","price":2,"count":3,"note":"n"},
            {"note":"n3","count":4,"price":3.25,"name":"c","id":"3"},
            {"id":"4","name":"d","count":5,"note":"n4"},
            {"id":"5","name":"e","price":5.5,"count":6,"note":"n5","aaa":"extra"},
            {"id":"6","name":null,"price":6,"count":7,"note":"n6"},
            {"id":"7","price":7,"count":8,"note":"n7","name":"g"},
            {"id":"8","nam":"h","price":8,"count":9,"note":"n8"},
            {"id":"9","name":"i","price":"9","count":10,"note":"n9"},
            {"id":"10","name":"j","price":10,"count":11.5,"note":"n10"},
            {"id":"11","name":"k","price":11,"count":12,"note":"n11"}
        ])";
        // Six reads are gathered into one outcome. A braced list is evaluated from left to right,
        // so when a field is bad, the first failing read decides the message.
        auto byObject = [](const QJsonObject &map) {
            return outcome([&] {
                return QVariant(QStringList{JsonRead::requiredText(map, "id"),
                                            JsonRead::text(map, {"name", "nam"}, "-"),
                                            QString::number(JsonRead::real(map, "price", -1)),
                                            QString::number(JsonRead::integer(map, "count")),
                                            JsonRead::optionalText(map, "note").value_or("none"),
                                            JsonRead::text(map, "aaa", "no extra")});
            });
        };
        // The fields, their order and their fallbacks must stay the same as in byObject, or the
        // two outcomes would differ for reasons that have nothing to do with layouts.
        auto byRecord = [](const QJsonObject &map) {
            const JsonRead::Record record(map);
            return outcome([&] {
                return QVariant(QStringList{JsonRead::requiredText(record, "id"),
                                            JsonRead::text(record, {"name", "nam"}, "-"),
                                            QString::number(JsonRead::real(record, "price", -1)),
                                            QString::number(JsonRead::integer(record, "count")),
                                            JsonRead::optionalText(record, "note").value_or("none"),
                                            JsonRead::text(record, "aaa", "no extra")});
            });
        };
        const QJsonArray array = QJsonDocument::fromJson(list).array();
        // A list that failed to parse would give an empty array and the loops below would pass
        // without checking anything.
        QCOMPARE(array.size(), 11);
        // The second pass reads each entry again once the layouts of all the others have been met.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QJsonValue &element : array) {
                const QJsonObject map = element.toObject();
                const QString expected = byObject(map);
                QCOMPARE(byRecord(map), expected);
            }
        }
        // Spot checks of what the lookup itself gives.
        QCOMPARE(byObject(array.at(3).toObject()), QStringLiteral("value QStringList 4, d, -1, 5, n4, no extra"));
        // Index 8 is the entry with id "9", whose price is the text "9". Its name and id are fine,
        // so the failure has to come from the price.
        QVERIFY(byObject(array.at(8).toObject()).startsWith(u"failure Field \"price\" must be a number"));
        // Index 9 is the entry with the count 11.5. Its price is read first and is valid, so the
        // message names "count".
        QVERIFY(byObject(array.at(9).toObject()).startsWith(u"failure Field \"count\" must be an integer"));
    }

    // A layout remembered for an object is used for that object only: a copy changed after
    // (which no longer shares its keys) is recognised afresh.
    void rememberedLayoutIsForThatObjectOnly()
    {
        QJsonObject map = json(R"({"a":"x","b":2,"c":"z"})");
        const auto layout = JsonRead::Layout::of(map, true);
        // The names come in sorted order, which is how QJsonObject keeps its keys.
        QCOMPARE(layout->names(), (QStringList{"a", "b", "c"}));
        // Removing "a" and adding "d" leaves three keys again, so the number of keys does not give
        // the change away. Read by the old positions a, b, c, the new object b, c, d would hand
        // out the value of "b" for "a".
        map.remove("a");
        map.insert("d", "w");
        const JsonRead::Record record(map);
        QCOMPARE(JsonRead::text(record, "d"), QStringLiteral("w"));
        // The removed key must give the fallback and not the value that now sits in its old place.
        QCOMPARE(JsonRead::text(record, "a", "absent"), QStringLiteral("absent"));
        QCOMPARE(JsonRead::integer(record, "b"), 2);
        QCOMPARE(JsonRead::Layout::of(map)->names(), (QStringList{"b", "c", "d"}));
    }

    // A failure names the key whose value was refused (the one consulted), so that a failed
    // list read points at the right spelling; an absent required value names every spelling.
    void failureNamesTheKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("message");
        // The message shows the refused value and its kind as well as the key, and "b" is left out
        // since it was not consulted.
        QTest::newRow("first key") << "text" << QByteArray(R"({"a":5,"b":"y"})")
                                   << R"(Field "a" must be a text, not the integer 5)";
        // The null in "a" is skipped, so the refused value is in "b" and the message names just
        // that key.
        QTest::newRow("second key after null")
            << "int" << QByteArray(R"({"a":null,"b":"7"})") << R"(Field "b" must be an integer, not the text "7")";
        QTest::newRow("real from flag") << "real" << QByteArray(R"({"b":true})")
                                        << R"(Field "b" must be a number, not a flag)";
        // A null counts as missing for a required field. No single spelling is to blame, so both
        // are named.
        QTest::newRow("required absent") << "reqText" << QByteArray(R"({"a":null})")
                                         << R"(Missing required field "a" or "b")";
    }
    void failureNamesTheKey()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        QFETCH(QString, message);
        try {
            readField(kind, json(map.constData()));
            QFAIL("the read did not fail");
        } catch (const FormatException &error) {
            // The whole message is compared, so a change of wording in the readers has to be made
            // in this table too.
            QCOMPARE(error.message(), message);
        }
        // The same case goes through a Record; outcome() puts "failure " in front of the message,
        // which is why it is added to the expected text.
        const JsonRead::Record record(json(map.constData()));
        QCOMPARE(outcome([&] { return readRecordField(kind, record); }), QStringLiteral("failure ") + message);
    }

    // Under an open SharedTexts equal texts are one string; the reads stay as strict as
    // text() and optionalText(), and nothing is shared once the scope has closed.
    void sharedTexts()
    {
        // The two objects are parsed separately, so their equal texts start out as separate
        // strings and can become one just through sharing.
        const QJsonObject first = json(R"({"a":"دار النشر","b":null,"n":5})");
        const QJsonObject second = json(R"({"a":"دار النشر","c":"x"})");
        // A text of 80 characters is checked for its content alone, so nothing here depends on
        // whether long texts are shared.
        const QString longText(80, QChar(u'ب'));
        const QJsonObject longOne{{"a", longText}};
        {
            const JsonRead::SharedTexts outer;
            const QString one = JsonRead::sharedText(first, "a");
            // This is declared outside the inner block so that the text read under the nested
            // scope can be compared after that scope has closed.
            QString two;
            {
                const JsonRead::SharedTexts inner; // nested: the outer scope stays in use
                two = JsonRead::sharedText(second, "a");
            }
            // The read comes after the inner scope has closed, so it shows that closing a nested
            // scope does not end the outer one. "b" is absent from this object, so "a" is used.
            const std::optional<QString> three = JsonRead::optionalSharedText(second, {"b", "a"});
            QCOMPARE(one, QStringLiteral("دار النشر"));
            QCOMPARE(two, one);
            // Equal content would not prove sharing. The same address means that both QStrings use
            // one buffer, and constData() does not detach it.
            QVERIFY(two.constData() == one.constData());
            QVERIFY(three && three->constData() == one.constData());
            const JsonRead::Record record(second);
            const QString four = JsonRead::sharedText(record, "a");
            // A text read through a Record must land on the same string as one read from the
            // object.
            QVERIFY(four.constData() == one.constData());
            QCOMPARE(JsonRead::optionalSharedText(JsonRead::Record(first), "b"), std::nullopt);
            QCOMPARE(JsonRead::sharedText(first, "b", QStringLiteral("fallback")), QStringLiteral("fallback"));
            QCOMPARE(JsonRead::optionalSharedText(first, "b"), std::nullopt);
            QCOMPARE(JsonRead::sharedText(longOne, "a"), longText);
            // "n" holds 5, and an open scope does not soften the rule that a number is no text.
            QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::sharedText(first, "n"));
            // "b" is null, so the read moves on to "n" and fails there instead of returning no
            // value.
            QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::optionalSharedText(first, {"b", "n"}));
        }
        const QString after = JsonRead::sharedText(first, "a");
        const QString again = JsonRead::sharedText(second, "a");
        QCOMPARE(after, again);
        // Both texts are still held, so their buffers cannot share an address by reuse; different
        // addresses mean separate strings.
        QVERIFY(after.constData() != again.constData());
    }

    // Texts of scanned records are shared by their bytes: the same as the parsed reads give,
    // one string for equal texts (also past the first 16,384 different ones, when the table
    // has grown), none shared once the scope has closed.
    void sharedTextsOfScannedRecords()
    {
        // The array is written by hand: 40000 different names with a comma after each, then three
        // closing entries. Those repeat the first name, repeat the last name, and hold a number
        // where a text belongs, at indexes 40000, 40001 and 40002.
        QByteArray text = "[";
        constexpr int kDistinct = 40000;
        for (int i = 0; i < kDistinct; ++i)
            text += "{\"a\":\"اسم " + QByteArray::number(i) + "\",\"e\":\"\"},";
        text += R"({"a":"اسم 0","e":""},{"a":"اسم 39999","e":""},{"a":5,"e":""}])";
        // The three extra entries must be counted as well, since the scan is given the number of
        // objects to expect.
        const qsizetype count = kDistinct + 3;
        JsonScan::Objects objects;
        // The range starts after the opening bracket and ends before the closing one, so the scan
        // sees the objects and not the array around them.
        QVERIFY(objects.scan(text, 1, text.size() - 1, count));
        auto read = [&](qsizetype i, const char *key) {
            return JsonRead::sharedText(JsonRead::Record(objects, objects.element(i)), key);
        };
        {
            const JsonRead::SharedTexts scope;
            // The list keeps each text alive, so the addresses compared below belong to strings
            // that still exist.
            QList<QString> texts;
            for (int i = 0; i < kDistinct; ++i)
                texts << read(i, "a");
            QCOMPARE(texts.at(12345), QStringLiteral("اسم 12345"));
            const QString first = read(kDistinct, "a");
            QCOMPARE(first, QStringLiteral("اسم 0"));
            // The first name was stored before the table grew, so finding the same string again
            // shows that growing kept the old entries.
            QVERIFY(first.constData() == texts.first().constData());
            // The last name was stored after the growth, which covers the other end.
            QVERIFY(read(kDistinct + 1, "a").constData() == texts.last().constData());
            QCOMPARE(read(0, "e"), QString(""));
            // An empty text that is present must be an empty QString and not a null one; QCOMPARE
            // alone does not tell them apart.
            QVERIFY(!read(0, "e").isNull());
            QVERIFY_THROWS_EXCEPTION(FormatException, read(kDistinct + 2, "a"));
        }
        const QString after = read(0, "a");
        QCOMPARE(after, QStringLiteral("اسم 0"));
        // The earlier text is still held while the repeated name is read, so two different
        // addresses mean two separate strings.
        QVERIFY(after.constData() != read(kDistinct, "a").constData());

        // One scope over answers that come and go (a long one is mapped, and unmapped when it
        // goes): a text met again is found by what it says, never from the bytes it was made of.
        const JsonRead::SharedTexts scope;
        // The answer's bytes and its scan are local and gone when the lambda returns, while the
        // scope outside lives on. The returned text, and whatever the scope remembers of it, must
        // therefore not depend on those bytes.
        auto readAnswer = [](const QByteArray &name, qsizetype padding) {
            QByteArray answer = "[{\"a\":\"" + name + "\",\"pad\":\"" + QByteArray(padding, 'x') + "\"}]";
            JsonScan::Objects one;
            // A failed scan comes back as a text that matches no expected name. QVERIFY cannot be
            // used here because it returns without a value and this lambda returns a QString.
            if (!one.scan(answer, 1, answer.size() - 1, 1)) return QStringLiteral("not scanned");
            return JsonRead::sharedText(JsonRead::Record(one, one.element(0)), "a");
        };
        QCOMPARE(readAnswer("دار أ", 40 * 1024 * 1024), QStringLiteral("دار أ")); // above any heap threshold
        // This name takes as many bytes as the one before it, so length alone cannot tell them
        // apart, and its answer may lie at an address used earlier.
        QCOMPARE(readAnswer("دار ب", 0), QStringLiteral("دار ب"));
        QCOMPARE(readAnswer("دار أ", 0), QStringLiteral("دار أ"));
    }

    void isoDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QDateTime>("expected");

        const QDate day(2024, 3, 5);
        // A date without a time or zone is taken as local midnight.
        QTest::newRow("date alone") << "2024-03-05" << true << QDateTime(day, QTime(0, 0), Qt::LocalTime);
        QTest::newRow("T separator") << "2024-03-05T14:30:00" << true << QDateTime(day, QTime(14, 30), Qt::LocalTime);
        QTest::newRow("blank separator") << "2024-03-05 14:30" << true << QDateTime(day, QTime(14, 30), Qt::LocalTime);
        // Six digits of fraction are cut to 123, since QTime holds milliseconds.
        QTest::newRow("fraction") << "2024-03-05 14:30:00.123456" << true
                                  << QDateTime(day, QTime(14, 30, 0, 123), Qt::LocalTime);
        // The fraction is a decimal part and not a count: ".5" is 500 ms, not 5.
        QTest::newRow("short fraction") << "2024-03-05T14:30:00.5" << true
                                        << QDateTime(day, QTime(14, 30, 0, 500), Qt::LocalTime);
        QTest::newRow("zone Z") << "2024-03-05T14:30:00.000Z" << true << QDateTime(day, QTime(14, 30), Qt::UTC);
        // An offset is turned into UTC: 14:30 at two hours ahead is 12:30 UTC.
        QTest::newRow("offset") << "2024-03-05T14:30:00+02:00" << true << QDateTime(day, QTime(12, 30), Qt::UTC);
        // The offset may lack its colon. One hour behind UTC, 23:30 becomes 00:30 on the next day,
        // so the date has to move with the time.
        QTest::newRow("negative offset") << "2024-03-05T23:30:00-0100" << true
                                         << QDateTime(QDate(2024, 3, 6), QTime(0, 30), Qt::UTC);
        QTest::newRow("empty") << "" << false << QDateTime();
        QTest::newRow("words") << "yesterday" << false << QDateTime();
        // 2024 is a leap year, but February still ends on the 29th, so the text is refused and not
        // rolled over into March.
        QTest::newRow("day out of month") << "2024-02-30" << false << QDateTime();
        QTest::newRow("hour 25") << "2024-03-05T25:00" << false << QDateTime();
        QTest::newRow("slashes") << "2024/03/05" << false << QDateTime();
        // A valid start is not enough; the whole text must match.
        QTest::newRow("trailing text") << "2024-03-05T14:30:00 extra" << false << QDateTime();
    }

    void isoDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, parses);
        QFETCH(QDateTime, expected);
        const std::optional<QDateTime> parsed = JsonRead::parseIsoDateTime(text);
        QCOMPARE(parsed.has_value(), parses);
        if (parses) {
            QCOMPARE(*parsed, expected);
            // QDateTime equality compares the moment in time, so a local and a UTC value can be
            // equal. The time spec is checked apart to catch a result of the wrong kind.
            QCOMPARE(parsed->timeSpec(), expected.timeSpec());
        }
    }

    void requiredDateTimeFailsOnUnparsableText()
    {
        QCOMPARE(JsonRead::requiredDateTime(json(R"({"a":"2024-03-05"})"), "a"),
                 QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
        // Day-first text is refused, not guessed at, and so are the number and the missing key in
        // the next two checks.
        QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::requiredDateTime(json(R"({"a":"05/03/2024"})"), "a"));
        QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::requiredDateTime(json(R"({"a":20240305})"), "a"));
        QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::requiredDateTime(json(R"({})"), "a"));
    }

    void writesIsoDateTimes()
    {
        const QDate day(2024, 3, 5);
        // The milliseconds are padded to three digits, 7 becoming 007, and a local time carries no
        // zone mark.
        QCOMPARE(JsonWrite::isoDateTime(QDateTime(day, QTime(14, 30, 5, 7), Qt::LocalTime)),
                 QStringLiteral("2024-03-05T14:30:05.007"));
        // A UTC value ends in "Z", which the reader takes back as UTC, and zero milliseconds are
        // still written.
        QCOMPARE(JsonWrite::isoDateTime(QDateTime(day, QTime(14, 30), Qt::UTC)),
                 QStringLiteral("2024-03-05T14:30:00.000Z"));
        // The time of day, 14:30 here, is dropped and replaced by zeros.
        QCOMPARE(JsonWrite::isoLocalMidnight(QDateTime(day, QTime(14, 30), Qt::LocalTime)),
                 QStringLiteral("2024-03-05T00:00:00.000"));
        // The calendar day of the value as held, even when held in UTC.
        QCOMPARE(JsonWrite::isoLocalMidnight(QDateTime(day, QTime(23, 59), Qt::UTC)),
                 QStringLiteral("2024-03-05T00:00:00.000"));
        // What the writer produces, the strict reader takes back unchanged.
        const QDateTime local(day, QTime(9, 1, 2, 345), Qt::LocalTime);
        // Seconds and milliseconds are not zero in this value, so losing either on the way out or
        // back would show.
        QCOMPARE(JsonRead::parseIsoDateTime(JsonWrite::isoDateTime(local)), local);
    }

    void objectLists()
    {
        // objectList() calls this for each element and collects the results, so the lists compared
        // below hold plain ids.
        auto readId = [](const QJsonObject &map) { return JsonRead::requiredText(map, "id"); };
        // A null in place of the list gives an empty list, while another kind of value fails, as
        // the "text" check below shows.
        QCOMPARE(JsonRead::objectList(QJsonValue(), "items", readId), QStringList());
        QCOMPARE(JsonRead::objectList(QJsonValue(QJsonValue::Null), "items", readId), QStringList());
        const QJsonObject map =
            json(R"({"items":[{"id":"a"},{"id":"b"}],"bad":[{"id":"a"},3],"text":"x","noid":[{}]})");
        QCOMPARE(JsonRead::objectList(map.value("items"), "items", readId), (QStringList{"a", "b"}));
        // The first element reads well, but the 3 after it is no object and fails the whole list;
        // the good "a" is not returned by itself.
        QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::objectList(map.value("bad"), "items", readId));
        QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::objectList(map.value("text"), "items", readId));
        // Here the element is an object, and the failure comes from readId finding no "id"; it
        // must pass through objectList() to the caller.
        QVERIFY_THROWS_EXCEPTION(FormatException, JsonRead::objectList(map.value("noid"), "items", readId));
    }
};

PUBLISHING_TEST(JsonReadTest)
#include "json_read_test.moc"
