// Books, categories, clients and suppliers, and the account and treasury movements.
#include "model_test_util.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/transaction_models.h"
#include "support/test_registry.h"

#include <QTest>

using namespace ModelTest;

// Each record gets a full map that must come back equal from toMap(), then a sparse map for its
// defaults, then maps that must throw. The flag tables stand apart because client flags and the
// cash flag of a movement accept different values.
class CatalogueRecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void bookRoundTrip()
    {
        // The kinds in this map matter: the year is a text, the price a whole number, the cost a
        // fraction and the quantity a negative number, and the write must keep them all.
        const QJsonObject server = json(R"({
            "id":"b1","categoryId":"c1","categoryName":"روايات","bookName":"الطريق","authorName":"كاتب",
            "publicationYear":"2021","price":120,"cost":80.5,"depositNumber":"123/2021","isbn":"978-1",
            "publisherId":"p1","publisherName":"دار","quantity":-4,"coverPath":"/home/u/cover.png"})");
        const PublishingBook book = PublishingBook::fromMap(server);
        QCOMPARE(book.bookName, QStringLiteral("الطريق"));
        QCOMPARE(book.cost, 80.5);
        // A negative stock is kept as it is and not raised to 0.
        QCOMPARE(book.quantity, -4);
        QVERIFY(sameMap(book.toMap(), server));
        // The full list of written keys is pinned here, so a key added to or dropped from toMap()
        // has to be changed here as well.
        QVERIFY(hasExactKeys(book.toMap(), {"id", "categoryId", "categoryName", "bookName", "authorName",
                                            "publicationYear", "price", "cost", "depositNumber", "isbn", "publisherId",
                                            "publisherName", "quantity", "coverPath"}));
    }

    void bookDefaultsAndNones()
    {
        // The two nulls are treated differently: "isbn" becomes an empty text, while "categoryId"
        // stays without a value. The category name is kept even though its id is missing.
        const PublishingBook book =
            PublishingBook::fromMap(json(R"({"id":"b1","isbn":null,"categoryId":null,"categoryName":"X"})"));
        QCOMPARE(book.isbn, QString());
        QCOMPARE(book.quantity, 0);
        QCOMPARE(book.price, 0.0);
        QVERIFY(!book.categoryId);
        QCOMPARE(book.categoryName, std::optional<QString>("X"));
        QVERIFY(!book.coverPath);
        // A book read from a bare map equals an empty book with that id.
        PublishingBook empty;
        empty.id = "b1";
        empty.categoryName = "X";
        // Equality with a hand-built book ties the reader's fallbacks to the members' initial
        // values.
        QCOMPARE(book, empty);
        const QJsonObject written = book.toMap();
        // isNull() is false for a key that is not in the object, so this checks that the key is
        // written and holds null.
        QVERIFY(written.value("categoryId").isNull());
        QVERIFY(written.value("publisherName").isNull());
        // The null that was read comes back as an empty text, so a read followed by a write is not
        // exact for this field.
        QCOMPARE(written.value("isbn"), QJsonValue(""));
    }

    // Any of these fails the read of the whole book list.
    void bookRejects_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("no id") << QByteArray(R"({"bookName":"x"})");
        QTest::newRow("id null") << QByteArray(R"({"id":null})");
        QTest::newRow("numeric id") << QByteArray(R"({"id":5})");
        // 3.5 is refused instead of being rounded, and the "3" of the next row is not converted to
        // a number.
        QTest::newRow("fractional quantity") << QByteArray(R"({"id":"b","quantity":3.5})");
        QTest::newRow("quantity as text") << QByteArray(R"({"id":"b","quantity":"3"})");
        // The year is a text field, so the number 2021 fails although it looks natural there.
        QTest::newRow("year as number") << QByteArray(R"({"id":"b","publicationYear":2021})");
        QTest::newRow("price as text") << QByteArray(R"({"id":"b","price":"10"})");
        QTest::newRow("cover path as flag") << QByteArray(R"({"id":"b","coverPath":false})");
    }
    void bookRejects()
    {
        QFETCH(QByteArray, map);
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingBook::fromMap(json(map.constData())));
    }

    void category()
    {
        // A missing name reads as empty, but the checks below show that a missing id or a numeric
        // name fails.
        QCOMPARE(BookCategory::fromMap(json(R"({"id":"c1"})")).name, QString());
        const QJsonObject server = json(R"({"id":"c1","name":"شعر"})");
        QVERIFY(sameMap(BookCategory::fromMap(server).toMap(), server));
        QVERIFY_THROWS_EXCEPTION(FormatException, BookCategory::fromMap(json(R"({"name":"x"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, BookCategory::fromMap(json(R"({"id":"c","name":3})")));
    }

    void clientRoundTrip()
    {
        // The flags are sent as the numbers 1 and 0, and the comparison with this map expects them
        // to be written the same way.
        const QJsonObject server = json(R"({
            "id":"s1","companyName":"مطبعة","managerName":"مدير","address":"القاهرة","landline":"02123",
            "mobile1":"0100","isWhatsApp1":1,"mobile2":"0111","isWhatsApp2":0,"isSupplier":1})");
        const PublishingClient client = PublishingClient::fromMap(server);
        QVERIFY(client.isSupplier);
        QVERIFY(client.isWhatsApp1);
        QVERIFY(!client.isWhatsApp2);
        QVERIFY(sameMap(client.toMap(), server));
    }

    void clientFlags_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<bool>("supplier");
        QTest::newRow("1") << QByteArray(R"({"id":"c","isSupplier":1})") << true;
        // Just the number 1 sets a client flag in these rows. JSON true and the text "1" give
        // false, and neither makes the read fail.
        QTest::newRow("JSON true") << QByteArray(R"({"id":"c","isSupplier":true})") << false;
        QTest::newRow("text 1") << QByteArray(R"({"id":"c","isSupplier":"1"})") << false;
        QTest::newRow("0") << QByteArray(R"({"id":"c","isSupplier":0})") << false;
        QTest::newRow("absent") << QByteArray(R"({"id":"c"})") << false;
    }
    void clientFlags()
    {
        QFETCH(QByteArray, map);
        QFETCH(bool, supplier);
        QCOMPARE(PublishingClient::fromMap(json(map.constData())).isSupplier, supplier);
    }

    void clientWithoutSecondMobile()
    {
        // This client is built by hand, so the values written below come from the members' initial
        // state and not from a reader.
        PublishingClient client;
        client.id = "c1";
        client.companyName = "عميل";
        client.mobile1 = "0100";
        client.isWhatsApp1 = true;
        const QJsonObject written = client.toMap();
        // An unset text is written as an explicit null; a dropped key would give an undefined
        // value, for which isNull() is false.
        QVERIFY(written.value("mobile2").isNull());
        QVERIFY(written.value("address").isNull());
        // The flag of the missing second mobile is still written, as 0.
        QCOMPARE(written.value("isWhatsApp2"), QJsonValue(0));
        QCOMPARE(written.value("isWhatsApp1"), QJsonValue(1));
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingClient::fromMap(json(R"({"companyName":"x"})")));
    }

    void accountMovementCash_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<bool>("cash");
        // The cash flag is wider than the client flags: true, 1 and the text "1" all mean cash.
        QTest::newRow("JSON true") << QByteArray(R"({"id":"t","isCash":true})") << true;
        QTest::newRow("1") << QByteArray(R"({"id":"t","isCash":1})") << true;
        QTest::newRow("text 1") << QByteArray(R"({"id":"t","isCash":"1"})") << true;
        // An unexpected text gives false and does not fail the read, so a movement with such a
        // value counts as not cash.
        QTest::newRow("yes") << QByteArray(R"({"id":"t","isCash":"yes"})") << false;
        QTest::newRow("0") << QByteArray(R"({"id":"t","isCash":0})") << false;
        QTest::newRow("JSON false") << QByteArray(R"({"id":"t","isCash":false})") << false;
        QTest::newRow("absent") << QByteArray(R"({"id":"t"})") << false;
    }
    void accountMovementCash()
    {
        QFETCH(QByteArray, map);
        QFETCH(bool, cash);
        QCOMPARE(PublishingTransaction::fromMap(json(map.constData())).isCash, cash);
    }

    void accountMovement()
    {
        const PublishingTransaction movement = PublishingTransaction::fromMap(json(R"({
            "id":"t1","clientId":"c1","type":"قبض","amount":250,"date":"2024-03-05 14:30",
            "description":"دفعة","balanceAfter":1000.5,"currencyName":null,"isCash":1})"));
        QCOMPARE(movement.type, QStringLiteral("قبض"));
        QCOMPARE(movement.amount, 250.0);
        QVERIFY(!movement.currencyName);
        // The id alone is enough for a movement: the client id falls back to an empty text and the
        // amount to 0.
        const PublishingTransaction bare = PublishingTransaction::fromMap(json(R"({"id":"t2"})"));
        QCOMPARE(bare.clientId, QString());
        QCOMPARE(bare.amount, 0.0);
        QVERIFY_THROWS_EXCEPTION(FormatException,
                                 PublishingTransaction::fromMap(json(R"({"id":"t","balanceAfter":"10"})")));
        // Amounts have to be JSON numbers; "10" fails instead of reading as 10 or as the fallback
        // 0.
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingTransaction::fromMap(json(R"({"id":"t","amount":"10"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingTransaction::fromMap(json(R"({"amount":10})")));
    }

    void treasuryMovementRoundTrip()
    {
        // The party's key is "clientname", all in lower case, unlike "clientId" beside it.
        const QJsonObject server = json(R"({
            "id":"h1","type":"مصاريف","amount":75.25,"date":"2024-03-05 09:00","description":"كهرباء",
            "balanceAfter":5000,"currencyName":"ج.م","accountId":"a6","clientId":"c1","clientname":"عميل"})");
        const HouseTransaction movement = HouseTransaction::fromMap(server);
        QCOMPARE(movement.clientName, std::optional<QString>(QStringLiteral("عميل")));
        QVERIFY(sameMap(movement.toMap(), server));
    }

    void treasuryMovementPartyName()
    {
        // Only "clientname" carries the party's name, in both directions.
        const HouseTransaction movement = HouseTransaction::fromMap(json(R"({"id":"h1","clientName":"عميل"})"));
        // The camel-case spelling is passed over without an exception, so a sender using it loses
        // the name silently.
        QVERIFY(!movement.clientName);
        // The change is made on a copy because the unnamed movement is written once more below.
        HouseTransaction named = movement;
        named.clientName = QStringLiteral("عميل");
        QCOMPARE(named.toMap().value("clientname"), QJsonValue(QStringLiteral("عميل")));
        QVERIFY(!named.toMap().contains("clientName"));
        // Without a name the key is still written, holding null.
        QVERIFY(movement.toMap().value("clientname").isNull());
        QVERIFY_THROWS_EXCEPTION(FormatException, HouseTransaction::fromMap(json(R"({"type":"إيراد"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, HouseTransaction::fromMap(json(R"({"id":"h","balanceAfter":"1"})")));
    }
};

PUBLISHING_TEST(CatalogueRecordsTest)
#include "catalogue_records_test.moc"
