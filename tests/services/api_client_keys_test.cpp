// The key renaming applied to the server's all-lower-case document answers.
#include "services/server_keys.h"
#include "support/test_registry.h"

#include <QTest>

// Feeds small JSON objects straight to ServerKeys::normalizeKeys and checks the keys of the object
// that comes back. A data table drives one slot, which looks up a value under the expected new
// key; the other slots cover several keys in one call, nested values, and two keys that end up
// under the same name. No server or sandbox is needed, since the function works on literal
// objects.
class ApiClientKeysTest : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs this with renames() by the _data suffix and runs that slot once per row.
    void renames_data()
    {
        QTest::addColumn<QString>("serverKey");
        QTest::addColumn<QString>("appKey");
        // Two rows are more than a change of capitals: valuediscount becomes cashDiscount and
        // currencyrate becomes multiplyBy. The new name therefore has to be looked up and cannot
        // be worked out from the old one.
        const char *pairs[][2] = {
            {"clientid", "clientId"},
            {"clientname", "clientName"},
            {"supplierid", "supplierId"},
            {"suppliername", "supplierName"},
            {"invoicenumber", "invoiceNumber"},
            {"returnnumber", "returnNumber"},
            {"originalinvoiceid", "originalInvoiceId"},
            {"originalinvoicenumber", "originalInvoiceNumber"},
            {"percentagediscount", "percentageDiscount"},
            {"valuediscount", "cashDiscount"},
            {"nettotal", "netTotal"},
            {"currencyname", "currencyName"},
            {"currencyrate", "multiplyBy"},
            {"currencynettotal", "currencyNetTotal"},
            {"iscash", "isCash"},
            {"paymentsource", "paymentSource"},
            {"buyername", "buyerName"},
            {"buyerphone", "buyerPhone"},
            {"bookid", "bookId"},
            {"bookname", "bookName"},
            {"categoryid", "categoryId"},
            {"categoryname", "categoryName"},
            {"authorname", "authorName"},
            {"publicationyear", "publicationYear"},
            {"depositnumber", "depositNumber"},
            {"publisherid", "publisherId"},
            {"publishername", "publisherName"},
            {"coverpath", "coverPath"},
            {"sellingprice", "sellingPrice"},
            {"invoiceid", "invoiceId"},
            {"invoicedate", "invoiceDate"},
            {"invoicetotal", "invoiceTotal"},
            {"returnid", "returnId"},
            {"currencyprice", "currencyPrice"},
            {"currencytotal", "currencyTotal"},
            // Not in the table: unchanged.
            {"divideby", "divideby"},
            {"multiplyby", "multiplyby"},
            {"ClientID", "ClientID"},
            {"clientId", "clientId"},
            {"total", "total"},
            {"", ""},
        };
        for (const auto &pair : pairs)
            QTest::newRow(pair[0]) << QString::fromLatin1(pair[0]) << QString::fromLatin1(pair[1]);
    }
    void renames()
    {
        QFETCH(QString, serverKey);
        QFETCH(QString, appKey);
        const QJsonObject source{{serverKey, 7}, {"other", "x"}};
        const QJsonObject result = ServerKeys::normalizeKeys(source);
        // Two keys go in and two must come out: a rename that left the old key beside the new one
        // would give three.
        QCOMPARE(result.size(), 2);
        QCOMPARE(result.value(appKey), QJsonValue(7));
        QCOMPARE(result.value("other"), QJsonValue("x"));
        QCOMPARE(source.value(serverKey), QJsonValue(7)); // the source is left alone
    }

    void example()
    {
        const QJsonObject result = ServerKeys::normalizeKeys({{"clientid", "c1"}, {"valuediscount", 5}, {"total", 9}});
        QCOMPARE(result, (QJsonObject{{"clientId", "c1"}, {"cashDiscount", 5}, {"total", 9}}));
    }

    void nestedMapsAndListsKeepTheirKeys()
    {
        const QJsonObject line{{"bookid", "b1"}};
        const QJsonObject result =
            ServerKeys::normalizeKeys({{"items", QJsonArray{line}}, {"client", QJsonObject{{"clientid", "c"}}}});
        // The line still says bookid, which the table above renames at the top level, so renaming
        // goes one level deep.
        QCOMPARE(result.value("items").toArray().first().toObject(), line);
        QCOMPARE(result.value("client").toObject(), (QJsonObject{{"clientid", "c"}}));
    }

    // Both spellings present: one key remains. A decoded QJsonObject no longer knows the
    // server's order, so the later one in key order wins.
    void collisions()
    {
        // 'I' sorts before 'i', so clientId is visited first and the value of clientid overwrites
        // it.
        QJsonObject both = ServerKeys::normalizeKeys({{"clientid", "lower"}, {"clientId", "camel"}});
        QCOMPARE(both, (QJsonObject{{"clientId", "lower"}}));
        // Here the key that already has its final name sorts later, so its 3 replaces the renamed
        // 2.
        both = ServerKeys::normalizeKeys({{"currencyrate", 2}, {"multiplyBy", 3}});
        QCOMPARE(both, (QJsonObject{{"multiplyBy", 3}}));
        // cashDiscount sorts before valuediscount, so the renamed value 1 wins over 4.
        both = ServerKeys::normalizeKeys({{"valuediscount", 1}, {"cashDiscount", 4}});
        QCOMPARE(both, (QJsonObject{{"cashDiscount", 1}}));
    }
};

PUBLISHING_TEST(ApiClientKeysTest)
#include "api_client_keys_test.moc"
