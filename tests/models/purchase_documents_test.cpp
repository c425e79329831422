// Purchase invoices and purchase returns with their lines, read as the REST client hands
// them over: after ServerKeys::normalizeKeys.
#include "model_test_util.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "services/api_service.h"
#include "services/server_keys.h"
#include "support/test_registry.h"

#include <QTest>

using namespace ModelTest;

namespace {
// All keys are filled, so none can pass by falling to a default. The net total must be kept as
// sent, not worked out again: 2000 less 2.5% and 25.5 gives 1924.5, or 1925.1375 with the
// discounts taken in the other order, while the record says 1925.
const char *invoiceJson = R"({
    "id":"pi-1","invoiceNumber":31,"date":"2024-04-01 11:15","supplierId":"s1","supplierName":"مطبعة الأمل",
    "total":2000,"cashDiscount":25.5,"percentageDiscount":2.5,"netTotal":1925,"currencyName":"يورو",
    "multiplyBy":1,"divideBy":52,"currencyNetTotal":37,"isCash":1,"paymentSource":"treasury"})";
// The counterpart with no currency: its four currency keys are null and must be written back as
// null, not dropped or turned into 0.
const char *returnJson = R"({
    "id":"pr-1","returnNumber":4,"originalInvoiceId":"pi-1","originalInvoiceNumber":31,"date":"2024-04-02 09:00",
    "supplierId":"s1","supplierName":"مطبعة الأمل","total":400,"cashDiscount":0,"percentageDiscount":0,
    "netTotal":400,"currencyName":null,"multiplyBy":null,"divideBy":null,"currencyNetTotal":null,
    "isCash":0,"paymentSource":"bank"})";
// A line for a book with no id yet, so it carries the book's own details. The parent's "invoiceId"
// is absent because the writer adds it from its argument.
const char *newBookLineJson = R"({
    "id":"pl-1","bookId":null,"categoryId":"c1","categoryName":"روايات","bookName":"كتاب جديد","authorName":"كاتب",
    "quantity":100,"price":20,"total":2000,"publicationYear":"2024","depositNumber":"55/2024","isbn":"978-2",
    "publisherId":null,"publisherName":"دار","coverPath":null,"sellingPrice":45,"currencyPrice":null,
    "currencyTotal":null})";
// The currency total is kept as sent too: 20 times 0.38 is 7.6, but the record says 7.7.
const char *returnLineJson = R"({
    "id":"prl-1","bookId":"b1","bookName":"الطريق","quantity":20,"price":20,"total":400,
    "currencyPrice":0.38,"currencyTotal":7.7,"originalItemId":"pl-1"})";

// What the purchase lists read: the server's map after the REST client's key renaming.
QJsonObject fromServer(const QJsonObject &map)
{
    // Tests that call the readers without this step check what the readers accept by themselves,
    // so the two paths must not be mixed up.
    return ServerKeys::normalizeKeys(map);
}

// Lets one table of rows drive four unrelated types. Documents are read with an empty list of
// lines. Lines are written under the fixed parents "pi-1" and "pr-1", which roundTrip must expect.
QJsonObject readAndWrite(const QString &kind, const QJsonObject &map)
{
    if (kind == u"invoice") return PublishingPurchaseInvoice::fromMap(map, {}).toMap();
    if (kind == u"return") return PublishingPurchaseReturn::fromMap(map, {}).toMap();
    if (kind == u"invoice line") return PublishingPurchaseItem::fromMap(map).toMap("pi-1");
    if (kind == u"return line") return PublishingPurchaseReturnItem::fromMap(map).toMap("pr-1");
    // qFatal ends the program, so a misspelt kind cannot pass as an empty map.
    qFatal("unknown kind");
}
} // namespace

class PurchaseDocumentsTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("map");
        // The key under which a line's writer puts its parent; empty for the documents, which have
        // none.
        QTest::addColumn<QString>("parentKey");
        QTest::newRow("invoice") << "invoice" << QByteArray(invoiceJson) << QString();
        QTest::newRow("return") << "return" << QByteArray(returnJson) << QString();
        QTest::newRow("new-book line") << "invoice line" << QByteArray(newBookLineJson) << "invoiceId";
        QTest::newRow("return line") << "return line" << QByteArray(returnLineJson) << "returnId";
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        QFETCH(QString, parentKey);
        // The expected map comes from the same text as the input, so reading and writing must give
        // back each key with an equal value. Only the parent key of a line has to be added.
        QJsonObject expected = json(map.constData());
        if (parentKey == u"invoiceId")
            expected.insert(parentKey, "pi-1");
        else if (parentKey == u"returnId")
            expected.insert(parentKey, "pr-1");
        // The map goes straight to the reader here, in camelCase. sameMap looks both ways, so a
        // lost key and an extra one both fail, and it prints each difference.
        QVERIFY(sameMap(readAndWrite(kind, json(map.constData())), expected));
        // An answer spelt all in lower case reads the same once the client has renamed its keys.
        QVERIFY(sameMap(readAndWrite(kind, fromServer(lowerCased(json(map.constData())))), expected));
    }

    // A purchase record or line without "id" fails, and with it the whole list.
    void idIsRequired_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("invoice") << "invoice";
        QTest::newRow("return") << "return";
        QTest::newRow("invoice line") << "invoice line";
        QTest::newRow("return line") << "return line";
    }
    void idIsRequired()
    {
        QFETCH(QString, kind);
        // The id is refused when absent, when null and when it is a number: 17 is not turned into
        // "17". The macro also fails if a different type of exception is thrown.
        QVERIFY_THROWS_EXCEPTION(FormatException, readAndWrite(kind, json(R"({"total":5})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, readAndWrite(kind, json(R"({"id":null})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, readAndWrite(kind, json(R"({"id":17})")));
        // The id is also enough: a map with nothing else in it is read without an exception, so
        // the remaining keys may all be absent.
        QCOMPARE(readAndWrite(kind, json(R"({"id":"x"})")).value("id"), QJsonValue("x"));
    }

    // Each row spoils one key of a record that is otherwise accepted.
    void wrongKindsFail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("invoice number text") << "invoice"
                                             << "invoiceNumber" << QJsonValue("31");
        // A fraction is refused for a whole number, not cut down to 31.
        QTest::newRow("invoice number fraction") << "invoice"
                                                 << "invoiceNumber" << QJsonValue(31.5);
        QTest::newRow("supplier name number") << "invoice"
                                              << "supplierName" << QJsonValue(3);
        // The fallback spelling is checked as strictly as the first one: the text "20" is not read
        // as a number.
        QTest::newRow("lower-case discount text") << "invoice"
                                                  << "cashdiscount" << QJsonValue("20");
        // A true value is not taken as the factor 1.
        QTest::newRow("lower-case divisor flag") << "return"
                                                 << "divideby" << QJsonValue(true);
        QTest::newRow("original number text") << "return"
                                              << "originalInvoiceNumber" << QJsonValue("31");
        QTest::newRow("line quantity fraction") << "invoice line"
                                                << "quantity" << QJsonValue(2.5);
        // An ISBN made only of digits must still arrive as text.
        QTest::newRow("line isbn number") << "invoice line"
                                          << "isbn" << QJsonValue(978);
        QTest::newRow("line selling price text") << "invoice line"
                                                 << "sellingPrice" << QJsonValue("45");
        QTest::newRow("return line book id number") << "return line"
                                                    << "bookId" << QJsonValue(1);
    }
    void wrongKindsFail()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // The valid id matters: without it the missing id would raise the same exception, and the
        // row would pass whatever the reader did with the key under test.
        QVERIFY_THROWS_EXCEPTION(FormatException, readAndWrite(kind, QJsonObject{{"id", "x"}, {key, value}}));
    }

    // Shows what a record with only an id turns into, and that the writers still put out their
    // full set of keys.
    void defaultsWithoutCurrency()
    {
        for (const QString kind : {"invoice", "return"}) {
            const QJsonObject written = readAndWrite(kind, json(R"({"id":"x"})"));
            // isNull() is false for a missing key, whose value is undefined, so these checks ask
            // for the key to be present and null. An absent factor is thus kept apart from a
            // factor of 0 or 1.
            QVERIFY(written.value("multiplyBy").isNull());
            QVERIFY(written.value("divideBy").isNull());
            QVERIFY(written.value("currencyNetTotal").isNull());
            QVERIFY(written.value("currencyName").isNull());
            QVERIFY(written.value("supplierId").isNull());
            // The payment source falls to "bank" even though the record is not a cash one.
            QCOMPARE(written.value("paymentSource"), QJsonValue("bank"));
            QCOMPARE(written.value("isCash"), QJsonValue(0));
            QCOMPARE(written.value("cashDiscount"), QJsonValue(0));
        }
        const PublishingPurchaseReturn bare = PublishingPurchaseReturn::fromMap(json(R"({"id":"x"})"), {});
        QVERIFY(!bare.originalInvoiceId && !bare.originalInvoiceNumber);
        // hasExactKeys sorts both lists, so the order here does not matter. The two original
        // invoice keys must be there although both fields are unset.
        QVERIFY(hasExactKeys(bare.toMap(),
                             {"id", "returnNumber", "originalInvoiceId", "originalInvoiceNumber", "date", "supplierId",
                              "supplierName", "total", "cashDiscount", "percentageDiscount", "netTotal", "currencyName",
                              "multiplyBy", "divideBy", "currencyNetTotal", "isCash", "paymentSource"}));
        // An invoice made without any map writes its full set of keys as well.
        QVERIFY(hasExactKeys(PublishingPurchaseInvoice().toMap(),
                             {"id", "invoiceNumber", "date", "supplierId", "supplierName", "total", "cashDiscount",
                              "percentageDiscount", "netTotal", "currencyName", "multiplyBy", "divideBy",
                              "currencyNetTotal", "isCash", "paymentSource"}));
    }

    // The server's spellings of the discount and the currency factors, as the client hands
    // them over. "cashdiscount", "multiplyby" and "divideby" pass the key renaming unchanged;
    // the purchase readers take them rather than reading 0 and no factors.
    void serverSpellingsOfDiscountAndFactors_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<double>("cashDiscount");
        // An optional column lets a row say that no factor was given, which is not the same as a
        // factor of 0.
        QTest::addColumn<std::optional<double>>("multiplyBy");
        QTest::addColumn<std::optional<double>>("divideBy");
        for (const char *kind : {"invoice", "return"}) {
            // This spelling has to end up as a cash discount of 20 after the renaming and the
            // reading together.
            QTest::addRow("%s valuediscount", kind) << kind << QByteArray(R"({"id":"x","valuediscount":20})") << 20.0
                                                    << std::optional<double>() << std::optional<double>();
            QTest::addRow("%s cashdiscount", kind) << kind << QByteArray(R"({"id":"x","cashdiscount":20})") << 20.0
                                                   << std::optional<double>() << std::optional<double>();
            // Both factors arrive in lower case and no discount is sent, so the discount must read
            // as 0.
            QTest::addRow("%s lower-case factors", kind)
                << kind << QByteArray(R"({"id":"x","multiplyby":2,"divideby":48.5})") << 0.0 << std::optional<double>(2)
                << std::optional<double>(48.5);
            // The rate 3 must land in multiplyBy, while the divisor comes from its lower-case key
            // in the same answer.
            QTest::addRow("%s currencyrate", kind) << kind << QByteArray(R"({"id":"x","currencyrate":3,"divideby":1})")
                                                   << 0.0 << std::optional<double>(3) << std::optional<double>(1);
            // With both spellings present the camelCase one is used: 5 and not 20, 2 and not 9.
            // This must hold after the renaming too, so the renaming may not overwrite the
            // camelCase values.
            QTest::addRow("%s camelCase wins", kind)
                << kind << QByteArray(R"({"id":"x","cashDiscount":5,"cashdiscount":20,"divideBy":2,"divideby":9})")
                << 5.0 << std::optional<double>() << std::optional<double>(2);
            // A null camelCase key counts as absent, so 20 and 4 are taken from the lower-case
            // keys; divideBy is given in neither spelling and stays unset.
            QTest::addRow("%s null camelCase", kind)
                << kind
                << QByteArray(R"({"id":"x","cashDiscount":null,"cashdiscount":20,"multiplyBy":null,"multiplyby":4})")
                << 20.0 << std::optional<double>(4) << std::optional<double>();
        }
    }
    void serverSpellingsOfDiscountAndFactors()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, answer);
        QFETCH(double, cashDiscount);
        QFETCH(std::optional<double>, multiplyBy);
        QFETCH(std::optional<double>, divideBy);
        // The answer passes through the renaming first, so each row tests the client's step and
        // the reader's fallback as one.
        const QJsonObject header = fromServer(json(answer.constData()));
        if (kind == u"invoice") {
            const PublishingPurchaseInvoice invoice = PublishingPurchaseInvoice::fromMap(header, {});
            QCOMPARE(invoice.cashDiscount, cashDiscount);
            // The fields are compared directly, not through toMap. An unset optional equals only
            // another unset one, so a factor made up by the reader would fail.
            QCOMPARE(invoice.multiplyBy, multiplyBy);
            QCOMPARE(invoice.divideBy, divideBy);
        } else {
            const PublishingPurchaseReturn purchaseReturn = PublishingPurchaseReturn::fromMap(header, {});
            QCOMPARE(purchaseReturn.cashDiscount, cashDiscount);
            QCOMPARE(purchaseReturn.multiplyBy, multiplyBy);
            QCOMPARE(purchaseReturn.divideBy, divideBy);
        }
    }

    // A line can name a book that has no id yet; the missing id and price must stay unset through
    // reading and writing.
    void newBookLine()
    {
        const PublishingPurchaseItem line =
            PublishingPurchaseItem::fromMap(json(R"({"id":"l","bookName":"جديد","sellingPrice":null})"));
        QVERIFY(!line.bookId);
        QVERIFY(!line.sellingPrice);
        // Missing text reads as an empty string, unlike the id and the price, which are optional.
        // Qt compares null and empty strings as equal, so either would pass.
        QCOMPARE(line.authorName, QString());
        QVERIFY(line.toMap("pi").value("bookId").isNull());
        QVERIFY(line.toMap("pi").value("sellingPrice").isNull());
        QCOMPARE(PublishingPurchaseItem::fromMap(json(R"({"id":"l","sellingPrice":45})")).sellingPrice,
                 std::optional<double>(45));
        // The other purchase keys are read in camelCase only: the client's renaming supplies them.
        QVERIFY(!PublishingPurchaseItem::fromMap(json(R"({"id":"l","sellingprice":45})")).sellingPrice);
        // The same text gives 45 once its key is renamed. Read directly, the unknown spelling
        // raises no error and the price is just unset, so skipping the renaming would lose it
        // silently.
        QCOMPARE(PublishingPurchaseItem::fromMap(fromServer(json(R"({"id":"l","sellingprice":45})"))).sellingPrice,
                 std::optional<double>(45));
    }

    void returnLineHasNoCost()
    {
        // A cost sent with the line is ignored, and the exact key list would fail if the writer
        // passed it on.
        const QJsonObject written = PublishingPurchaseReturnItem::fromMap(json(R"({"id":"l","cost":9})")).toMap("pr");
        QVERIFY(hasExactKeys(written, {"id", "returnId", "bookId", "bookName", "quantity", "price", "total",
                                       "currencyPrice", "currencyTotal", "originalItemId"}));
        // A return line with no book id writes empty text, where a purchase line writes null. Code
        // that handles both has to allow for the two forms.
        QCOMPARE(written.value("bookId"), QJsonValue(""));
    }

    // The payment source is written out whatever isCash says; a return that is not a cash one must
    // not lose it.
    void creditReturnKeepsPaymentSource()
    {
        const PublishingPurchaseReturn purchaseReturn = PublishingPurchaseReturn::fromMap(json(returnJson), {});
        QVERIFY(!purchaseReturn.isCash);
        const QJsonObject written = purchaseReturn.toMap();
        QCOMPARE(written.value("isCash"), QJsonValue(0));
        QCOMPARE(written.value("paymentSource"), QJsonValue("bank"));
        const QList<PublishingPurchaseReturnItem> lines{PublishingPurchaseReturnItem::fromMap(json(returnLineJson))};
        // The lines do not come from the header's map: the caller reads them separately and passes
        // them as the second argument, and the document must hold them unchanged.
        QCOMPARE(PublishingPurchaseReturn::fromMap(json(returnJson), lines).items, lines);
    }
};

PUBLISHING_TEST(PurchaseDocumentsTest)
#include "purchase_documents_test.moc"
