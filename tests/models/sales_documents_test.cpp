// Sales invoices, quotations, sales returns and packing lists with their lines. Sales invoices
// and returns reach their readers after ServerKeys::normalizeKeys, quotations and packing
// lists as the server stored them.
#include "model_test_util.h"
#include "models/packing_list_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"
#include "services/server_keys.h"
#include "support/test_registry.h"

#include <QTest>

using namespace ModelTest;

namespace {
// A header as the server answers it (after key normalisation), lines kept apart.
const char *invoiceJson = R"({
    "id":"inv-1","invoiceNumber":12,"date":"2024-03-05 14:30","clientId":"c1","clientName":"مكتبة النور",
    "total":1500,"cashDiscount":50,"percentageDiscount":10,"netTotal":1305,"currencyName":"دولار",
    "multiplyBy":1,"divideBy":48.5,"currencyNetTotal":27,"isCash":1,"paymentSource":"treasury",
    "buyerName":null,"buyerPhone":null})";
// The null currencyName and currencyNetTotal take the nullable fields through the round trip.
// isConverted is the number 1; the quotation reader refuses a JSON true there, as a wrongKindsFail
// row shows.
const char *quotationJson = R"({
    "id":"q-1","quotationNumber":7,"date":"2024-03-05","clientId":"c1","clientName":"مكتبة النور",
    "total":99.5,"cashDiscount":0,"percentageDiscount":0,"netTotal":99.5,"currencyName":null,
    "multiplyBy":1,"divideBy":1,"currencyNetTotal":null,"isConverted":1})";
// isCash 0 with "bank" is the counterpart of the invoice's 1 with "treasury", so both states of
// the flag pass through the header tests. The amounts agree with each other: 300 - 10.5 = 289.5,
// and 289.5 / 48.5 is about 5.97, held as 6.
const char *returnJson = R"({
    "id":"r-1","returnNumber":3,"originalInvoiceId":"inv-1","originalInvoiceNumber":12,
    "date":"2024-03-06 10:00","clientId":"c1","clientName":"مكتبة النور","total":300,"cashDiscount":10.5,
    "percentageDiscount":0,"netTotal":289.5,"currencyName":"دولار","multiplyBy":1,"divideBy":48.5,
    "currencyNetTotal":6,"isCash":0,"paymentSource":"bank"})";
// One line serves the invoice, quotation and return tests. It names no parent, because the
// parent's id is an argument of toMap() and each test adds it to the expected map under the key of
// its kind. The numbers fit together: 5 × 300 = 1500, 300 / 48.5 is about 6.19 and 1500 / 48.5 is
// about 31.
const char *lineJson = R"({
    "id":"l-1","bookId":"b1","bookName":"الطريق","quantity":5,"price":300,"total":1500,
    "currencyPrice":6.19,"currencyTotal":31,"cost":120})";

// What the reader of a kind is handed: the sales invoice's and return's map after the REST
// client's key renaming, the others as the server sent them.
QJsonObject asHandedOver(const QString &kind, const QJsonObject &map)
{
    // Renaming a quotation or packing map here as well would hide whether those readers find the
    // lower-case keys by themselves.
    return kind == u"invoice" || kind == u"return" ? ServerKeys::normalizeKeys(map) : map;
}

// Reads a header of the given kind and writes it back; fails like the reader does.
QJsonObject readAndWrite(const QString &kind, const QJsonObject &map)
{
    // The empty second argument is the list of lines, which the header tests leave out. A
    // FormatException from fromMap is not caught, and wrongKindsFail depends on it getting
    // through.
    if (kind == u"invoice") return PublishingSalesInvoice::fromMap(map, {}).toMap();
    if (kind == u"quotation") return PublishingQuotation::fromMap(map, {}).toMap();
    if (kind == u"return") return PublishingSalesReturn::fromMap(map, {}).toMap();
    if (kind == u"packing") return PackingList::fromMap(map, {}).toMap();
    // qFatal ends the whole run, so a misspelt kind in a data row cannot pass as a result. It does
    // not return, which is why no return statement follows it.
    qFatal("unknown kind");
}
} // namespace

// Qt Test runs each private slot as a test, and first calls the slot with the same name plus
// _data, if there is one, to fill its rows. The class has no fields, so the tests depend on no
// order and can be run singly.
class SalesDocumentsTest : public QObject
{
    Q_OBJECT
private slots:
    // headerLowerCaseFallbacks takes its rows from here too, so a header added to this table must
    // also read correctly with all its keys in lower case.
    void headerRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("map");
        // The QByteArray has to be spelled out: Qt Test stores a bare C string as a QString, which
        // suits the "kind" column but not the type declared for "map".
        QTest::newRow("invoice") << "invoice" << QByteArray(invoiceJson);
        QTest::newRow("quotation") << "quotation" << QByteArray(quotationJson);
        QTest::newRow("return") << "return" << QByteArray(returnJson);
        // config is a text that itself contains JSON, so it is added as a string value and
        // toJson() escapes its inner quotes. Written as a nested object it would be refused, as
        // the "packing config object" row shows.
        const QJsonObject packing = with(json(R"({
            "id":"p-1","packingNumber":4,"date":"2024-03-07","invoiceType":"purchase_return","invoiceId":"pr-1",
            "invoiceNumber":9,"clientName":null})"),
                                         "config", R"({"السنة":true,"التصنيف":false})");
        QTest::newRow("packing list") << "packing" << QJsonDocument(packing).toJson();
    }
    void headerRoundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        // The map goes to the reader directly, without asHandedOver, so this covers the camelCase
        // keys on their own.
        QVERIFY(sameMap(readAndWrite(kind, json(map.constData())), json(map.constData())));
    }

    // The server's all-lower-case spellings read the same record as the camelCase keys, as
    // the reader is handed them.
    void headerLowerCaseFallbacks_data() { headerRoundTrip_data(); }
    void headerLowerCaseFallbacks()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, map);
        const QJsonObject camel = json(map.constData());
        // The expected side is the camelCase map, not the lower-cased input: whatever spelling was
        // read, the writer sends camelCase. An invoice's "clientid" passes through normalizeKeys
        // before the reader sees it, while a quotation's reaches the reader unchanged.
        QVERIFY(sameMap(readAndWrite(kind, asHandedOver(kind, lowerCased(camel))), camel));
    }

    void camelCaseKeyWinsOverLowerCase()
    {
        // Both spellings carry different values, so the result shows which one was taken. The
        // order of the with() calls has no influence, since a QJsonObject keeps its keys sorted;
        // the preference has to come from the reader.
        const QJsonObject both =
            with(with(json(R"({"cashDiscount":5,"cashdiscount":9})"), "clientid", "c2"), "clientId", "c1");
        const PublishingSalesInvoice invoice = PublishingSalesInvoice::fromMap(both, {});
        QCOMPARE(invoice.cashDiscount, 5.0);
        QCOMPARE(invoice.partyId, std::optional<QString>("c1"));
        // Without the camelCase key the other spelling counts, giving 9 and not the default
        // discount.
        QCOMPARE(PublishingSalesInvoice::fromMap(json(R"({"cashdiscount":9})"), {}).cashDiscount, 9.0);
        // A null camelCase value lets the lower-case one through.
        QCOMPARE(PublishingQuotation::fromMap(json(R"({"cashDiscount":null,"cashdiscount":9})"), {}).cashDiscount, 9.0);
    }

    // A sales reader takes the lower-case spellings whether or not the answer went through
    // the key renaming first, and reads the same record either way.
    void salesReadersTakeEitherSpelling()
    {
        // The values differ from what an empty map gives (number 0, rates 1 and 1), so a key that
        // was not recognised shows up as a default instead of passing unnoticed.
        const QJsonObject lower =
            json(R"({"clientid":"c2","invoicenumber":4,"cashdiscount":9,"multiplyby":3,"divideby":2})");
        const PublishingSalesInvoice raw = PublishingSalesInvoice::fromMap(lower, {});
        QCOMPARE(raw.partyId, std::optional<QString>("c2"));
        QCOMPARE(raw.number, 4);
        QCOMPARE(raw.cashDiscount, 9.0);
        QCOMPARE(raw.multiplyBy, std::optional<double>(3));
        QCOMPARE(raw.divideBy, std::optional<double>(2));
        const PublishingSalesInvoice renamed = PublishingSalesInvoice::fromMap(asHandedOver("invoice", lower), {});
        // The casts select the comparison of the two base parts, so the shared header fields and
        // the amounts are compared without the fields that the invoice class adds.
        QCOMPARE(static_cast<const DocumentHeader &>(renamed), static_cast<const DocumentHeader &>(raw));
        QCOMPARE(static_cast<const DocumentAmounts &>(renamed), static_cast<const DocumentAmounts &>(raw));
        QCOMPARE(PublishingSalesReturn::fromMap(json(R"({"originalinvoicenumber":12})"), {}).originalInvoiceNumber,
                 std::optional<int>(12));
        // "bookid" and "cost_" are given to the line reader without any renaming, so it has to
        // know both spellings itself.
        const PublishingSaleItem line = PublishingSaleItem::fromMap(
            json(R"({"id":"l1","bookid":"b1","quantity":2,"price":10,"total":20,"cost_":7})"));
        QCOMPARE(line.bookId, QStringLiteral("b1"));
        QCOMPARE(line.cost, std::optional<double>(7));
    }

    void headerDefaults()
    {
        const PublishingSalesInvoice invoice = PublishingSalesInvoice::fromMap(QJsonObject(), {});
        // An invoice without a rate gets 1 and 1, which leaves amounts unchanged on conversion,
        // and its currency total becomes 0. The quotation below has the same rates but leaves the
        // currency total unset.
        QCOMPARE(invoice.multiplyBy, std::optional<double>(1));
        QCOMPARE(invoice.divideBy, std::optional<double>(1));
        QCOMPARE(invoice.currencyNetTotal, std::optional<double>(0));
        QCOMPARE(invoice.paymentSource, QStringLiteral("bank"));
        QVERIFY(!invoice.isCash);
        QCOMPARE(invoice.id, QString());
        QCOMPARE(invoice.number, 0);
        // These test the optionals for having no value. An optional holding an empty text would
        // count as set and fail here, unlike the plain text fields, where missing simply reads as
        // empty.
        QVERIFY(!invoice.partyId && !invoice.buyerName);

        const PublishingQuotation quotation = PublishingQuotation::fromMap(QJsonObject(), {});
        QCOMPARE(quotation.multiplyBy, std::optional<double>(1));
        QCOMPARE(quotation.divideBy, std::optional<double>(1));
        QVERIFY(!quotation.currencyNetTotal);
        QCOMPARE(quotation.isConverted, 0);

        const PublishingSalesReturn salesReturn = PublishingSalesReturn::fromMap(QJsonObject(), {});
        // A return keeps a missing rate missing instead of taking the invoice's 1 and 1, so code
        // using these three fields must handle the unset case.
        QVERIFY(!salesReturn.multiplyBy && !salesReturn.divideBy && !salesReturn.currencyNetTotal);
        QVERIFY(!salesReturn.originalInvoiceId && !salesReturn.originalInvoiceNumber);
        QCOMPARE(salesReturn.paymentSource, QStringLiteral("bank"));
        QVERIFY(!salesReturn.isCash);

        const PackingList packing = PackingList::fromMap(QJsonObject(), {});
        // The default is the text of an empty JSON object, not an empty text. It decodes to no
        // chosen column, as the "empty object" row of packingConfigChoice shows.
        QCOMPARE(packing.config, QStringLiteral("{}"));
        QCOMPARE(packing.invoiceType, QString());
        QVERIFY(!packing.partyName);
    }

    // Only the number 1 means cash. True and "1" do not fail the read, they count as not cash and
    // are written back as 0.
    void cashFlag_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("written");
        // Five values for two kinds make ten rows. addRow is used because it formats the row name
        // from the kind, which newRow does not do.
        for (const char *kind : {"invoice", "return"}) {
            QTest::addRow("%s 1", kind) << kind << QJsonValue(1) << 1;
            QTest::addRow("%s true", kind) << kind << QJsonValue(true) << 0;
            QTest::addRow("%s text 1", kind) << kind << QJsonValue("1") << 0;
            QTest::addRow("%s 0", kind) << kind << QJsonValue(0) << 0;
            QTest::addRow("%s null", kind) << kind << QJsonValue(QJsonValue::Null) << 0;
        }
    }
    void cashFlag()
    {
        QFETCH(QString, kind);
        QFETCH(QJsonValue, value);
        QFETCH(int, written);
        // A map holding nothing but the flag is enough, since the headers have no required key.
        // The second check sends the same value as "iscash" through the renaming and must give the
        // same number.
        QCOMPARE(readAndWrite(kind, QJsonObject{{"isCash", value}}).value("isCash"), QJsonValue(written));
        QCOMPARE(readAndWrite(kind, asHandedOver(kind, QJsonObject{{"iscash", value}})).value("isCash"),
                 QJsonValue(written));
    }

    // One value of the wrong kind fails the read (and with it the whole list).
    void wrongKindsFail_data()
    {
        // Each row spoils a single key. As an empty header reads without failing, the exception
        // can only come from that key.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        // A fraction is refused, not cut down to 12; integerNumbers is the accepted counterpart.
        QTest::newRow("invoice number real") << "invoice"
                                             << "invoiceNumber" << QJsonValue(12.5);
        QTest::newRow("invoice number text") << "invoice"
                                             << "invoiceNumber" << QJsonValue("12");
        // The kind is checked under the lower-case spelling too, so a bad value cannot get in
        // through the fallback.
        QTest::newRow("invoice number lower-case text") << "invoice"
                                                        << "invoicenumber" << QJsonValue("12");
        QTest::newRow("invoice id number") << "invoice"
                                           << "id" << QJsonValue(5);
        QTest::newRow("invoice total text") << "invoice"
                                            << "total" << QJsonValue("100");
        // A flag in place of a number fails here, whereas the same true in isCash is read as not
        // cash.
        QTest::newRow("invoice rate flag") << "invoice"
                                           << "multiplyBy" << QJsonValue(true);
        QTest::newRow("invoice buyer number") << "invoice"
                                              << "buyerPhone" << QJsonValue(100);
        QTest::newRow("quotation number text") << "quotation"
                                               << "quotationNumber" << QJsonValue("7");
        // isConverted looks like isCash but is stricter: true fails the read instead of becoming
        // 0.
        QTest::newRow("quotation converted flag") << "quotation"
                                                  << "isConverted" << QJsonValue(true);
        QTest::newRow("quotation currency net text") << "quotation"
                                                     << "currencyNetTotal" << QJsonValue("1");
        QTest::newRow("return original number real") << "return"
                                                     << "originalInvoiceNumber" << QJsonValue(12.5);
        QTest::newRow("return original id number") << "return"
                                                   << "originalInvoiceId" << QJsonValue(12);
        QTest::newRow("return payment source number") << "return"
                                                      << "paymentSource" << QJsonValue(1);
        QTest::newRow("packing number text") << "packing"
                                             << "packingNumber" << QJsonValue("4");
        QTest::newRow("packing config object") << "packing"
                                               << "config" << QJsonValue(QJsonObject{{"x", true}});
    }
    void wrongKindsFail()
    {
        QFETCH(QString, kind);
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        // The renaming must leave the value as it is. If it turned the text "12" into the number
        // 12, the read would succeed and the row would fail.
        QVERIFY_THROWS_EXCEPTION(FormatException, readAndWrite(kind, asHandedOver(kind, QJsonObject{{key, value}})));
    }

    void integerNumbers()
    {
        // A whole JSON number is accepted for the number fields, both under its camelCase key and,
        // for the return, after renaming.
        QCOMPARE(PublishingSalesInvoice::fromMap(json(R"({"invoiceNumber":12})"), {}).number, 12);
        QCOMPARE(PublishingSalesReturn::fromMap(asHandedOver("return", json(R"({"originalinvoicenumber":12})")), {})
                     .originalInvoiceNumber,
                 std::optional<int>(12));
    }

    void lineRoundTrip()
    {
        const QJsonObject line = json(lineJson);
        // The line that was read knows no parent; toMap() receives the id and writes it as
        // invoiceId, quotationId or returnId depending on the kind.
        QVERIFY(sameMap(PublishingSaleItem::fromMap(line).toMap("inv-1"), with(line, "invoiceId", "inv-1")));
        QVERIFY(sameMap(PublishingQuotationItem::fromMap(line).toMap("q-1"), with(line, "quotationId", "q-1")));
        // A return line also names the invoice line it comes from.
        const QJsonObject returned = with(line, "originalItemId", "l-0");
        QVERIFY(sameMap(PublishingReturnItem::fromMap(returned).toMap("r-1"), with(returned, "returnId", "r-1")));
        QCOMPARE(PublishingReturnItem::fromMap(asHandedOver("return", lowerCased(returned))),
                 PublishingReturnItem::fromMap(returned));
        // isNull() is false for a key that is not in the map, because value() then gives
        // Undefined. So this asks for originalItemId to be sent with null, not left out.
        QVERIFY(PublishingReturnItem::fromMap(line).toMap("r-1").value("originalItemId").isNull());
        // Lower-case spellings read the same line.
        QCOMPARE(PublishingSaleItem::fromMap(asHandedOver("invoice", lowerCased(line))),
                 PublishingSaleItem::fromMap(line));
        // No asHandedOver here, since quotations are not renamed: the line reader resolves the
        // lower-case keys by itself.
        QCOMPARE(PublishingQuotationItem::fromMap(lowerCased(line)), PublishingQuotationItem::fromMap(line));
        // A line read without keys is the empty line; its writer sends every key.
        QCOMPARE(PublishingSaleItem::fromMap(QJsonObject()), PublishingSaleItem());
        QVERIFY(
            hasExactKeys(PublishingSaleItem().toMap("x"), {"id", "invoiceId", "bookId", "bookName", "quantity", "price",
                                                           "total", "currencyPrice", "currencyTotal", "cost"}));
        QVERIFY(PublishingSaleItem().toMap("x").value("cost").isNull());
    }

    // "cost_" is a second name for the cost of sale and return lines. It counts when "cost" is
    // missing, so 42 is read from it alone, but 40 wins when both are there. Quotation lines
    // ignore it and leave the cost unset.
    void lineCostFallback()
    {
        const QJsonObject costUnderscore = json(R"({"id":"l","cost_":42})");
        QCOMPARE(PublishingSaleItem::fromMap(costUnderscore).cost, std::optional<double>(42));
        QCOMPARE(PublishingReturnItem::fromMap(costUnderscore).cost, std::optional<double>(42));
        QVERIFY(!PublishingQuotationItem::fromMap(costUnderscore).cost);
        QCOMPARE(PublishingSaleItem::fromMap(json(R"({"cost":40,"cost_":42})")).cost, std::optional<double>(40));
        // Quantities are neither parsed from text nor rounded: "5" and 2.5 both fail the read.
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingSaleItem::fromMap(json(R"({"quantity":"5"})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingReturnItem::fromMap(json(R"({"quantity":2.5})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingQuotationItem::fromMap(json(R"({"bookId":3})")));
        // The second name gets the same check of its kind as the first.
        QVERIFY_THROWS_EXCEPTION(FormatException, PublishingSaleItem::fromMap(json(R"({"cost_":"x"})")));
    }

    void invoiceWriterNones()
    {
        // Built by hand and not by the reader, so the writer is tested on fields that nobody has
        // set.
        PublishingSalesInvoice invoice;
        invoice.id = "inv-2";
        invoice.isCash = true;
        invoice.paymentSource = "bank";
        // The record needs a line for the check on "items" below to mean anything; without one, a
        // writer that sends lines only when there are some would pass as well.
        invoice.items = {PublishingSaleItem::fromMap(json(lineJson))};
        const QJsonObject map = invoice.toMap();
        QCOMPARE(map.value("isCash"), QJsonValue(1));
        // Null, not absent: the three unset texts are still sent as keys.
        QVERIFY(map.value("buyerName").isNull());
        QVERIFY(map.value("buyerPhone").isNull());
        QVERIFY(map.value("clientId").isNull());
        QVERIFY(!map.contains("items"));
        QVERIFY(hasExactKeys(map, {"id", "invoiceNumber", "date", "clientId", "clientName", "total", "cashDiscount",
                                   "percentageDiscount", "netTotal", "currencyName", "multiplyBy", "divideBy",
                                   "currencyNetTotal", "isCash", "paymentSource", "buyerName", "buyerPhone"}));
        // The lines handed to the reader are the record's lines, in order.
        const QList<PublishingSaleItem> lines{PublishingSaleItem::fromMap(json(R"({"id":"a"})")),
                                              PublishingSaleItem::fromMap(json(R"({"id":"b"})"))};
        // invoiceJson has no "items", so the lines can only come from the second argument. The
        // list comparison also fixes their order.
        QCOMPARE(PublishingSalesInvoice::fromMap(json(invoiceJson), lines).items, lines);
    }

    // The "q9" in the map is not kept. The id passed to toMap() decides, so a line can be written
    // under another quotation without being changed first.
    void quotationLineCarriesParentOnlyWhenWritten()
    {
        const PublishingQuotationItem line = PublishingQuotationItem::fromMap(json(R"({"id":"l","quotationId":"q9"})"));
        QCOMPARE(line.toMap("q1").value("quotationId"), QJsonValue("q1"));
        QVERIFY(!line.toMap("q1").contains("invoiceId"));
        // Default records show the full key set of each writer. A quotation sends isConverted and
        // no cash fields; a return sends isCash, paymentSource and the two references to its
        // original invoice.
        QVERIFY(hasExactKeys(PublishingQuotation().toMap(),
                             {"id", "quotationNumber", "date", "clientId", "clientName", "total", "cashDiscount",
                              "percentageDiscount", "netTotal", "currencyName", "multiplyBy", "divideBy",
                              "currencyNetTotal", "isConverted"}));
        QVERIFY(hasExactKeys(PublishingSalesReturn().toMap(),
                             {"id", "returnNumber", "originalInvoiceId", "originalInvoiceNumber", "date", "clientId",
                              "clientName", "total", "cashDiscount", "percentageDiscount", "netTotal", "currencyName",
                              "multiplyBy", "divideBy", "currencyNetTotal", "isCash", "paymentSource"}));
    }

    // parcelNumber is a text even when it looks like a number: "3" is read and 3 fails. quantity
    // is the opposite, where 2 is read and "2" fails.
    void packingLines()
    {
        const QJsonObject line =
            json(R"({"id":"pl","bookId":"b1","bookName":"الطريق","authorName":null,"quantity":20,"parcelNumber":"3"})");
        QVERIFY(sameMap(PackingListItem::fromMap(line).toMap("p-1"), with(line, "packingListId", "p-1")));
        QCOMPARE(PackingListItem::fromMap(lowerCased(line)), PackingListItem::fromMap(line));
        // The two missing texts end differently: the parcel number becomes an empty text, the
        // author an optional without a value.
        const PackingListItem bare = PackingListItem::fromMap(json(R"({"id":"pl","quantity":2})"));
        QCOMPARE(bare.parcelNumber, QString());
        QVERIFY(!bare.authorName);
        QVERIFY_THROWS_EXCEPTION(FormatException, PackingListItem::fromMap(json(R"({"parcelNumber":3})")));
        QVERIFY_THROWS_EXCEPTION(FormatException, PackingListItem::fromMap(json(R"({"quantity":"2"})")));
    }

    // The config text is read leniently: whatever cannot be understood means that the column is
    // not chosen, and no row fails with an exception.
    void packingConfigChoice_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("category");
        QTest::addColumn<bool>("year");
        QTest::newRow("category alone") << R"({"التصنيف":true})" << true << false;
        QTest::newRow("all four") << R"({"السنة":true,"التصنيف":true,"السعر":true,"الترقيم الدولي":true})" << true
                                  << true;
        // Only a JSON true chooses a column; the number 1 and the text "true" do not.
        QTest::newRow("1 is not true") << R"({"التصنيف":1,"السنة":"true"})" << false << false;
        QTest::newRow("false") << R"({"التصنيف":false})" << false << false;
        QTest::newRow("empty object") << "{}" << false << false;
        QTest::newRow("not JSON") << "columns" << false << false;
        // Valid JSON, but not an object, so it chooses nothing even though the column's name is in
        // it.
        QTest::newRow("array") << R"(["التصنيف"])" << false << false;
    }
    void packingConfigChoice()
    {
        QFETCH(QString, config);
        QFETCH(bool, category);
        QFETCH(bool, year);
        PackingList list;
        list.config = config;
        QCOMPARE(list.isColumnChosen(PackingList::categoryColumn), category);
        QCOMPARE(list.isColumnChosen(PackingList::yearColumn), year);
        // The decoded map has an entry for each of the four columns even when the text is broken
        // or names fewer of them.
        QCOMPARE(PackingList::decodeConfig(config).size(), 4);
    }

    void packingConfigText()
    {
        // All four keys in the editor's order, JSON booleans, even when nothing is chosen.
        QCOMPARE(PackingList::encodeConfig({}),
                 QStringLiteral(R"({"السنة":false,"التصنيف":false,"السعر":false,"الترقيم الدولي":false})"));
        // Only the two chosen columns are passed; encodeConfig fills in false for the others.
        const QString text =
            PackingList::encodeConfig({{PackingList::priceColumn, true}, {PackingList::isbnColumn, true}});
        // The comparison is on the text, so the order of the keys counts. A QJsonObject would sort
        // them and put "الترقيم الدولي" first, so the encoder has to fix the order in another way.
        QCOMPARE(text, QStringLiteral(R"({"السنة":false,"التصنيف":false,"السعر":true,"الترقيم الدولي":true})"));
        const QHash<QString, bool> decoded = PackingList::decodeConfig(text);
        QVERIFY(decoded.value(PackingList::priceColumn) && decoded.value(PackingList::isbnColumn));
        QVERIFY(!decoded.value(PackingList::yearColumn));
        // This list gives both the names and the order seen in the encoded texts above; changing
        // either changes what is stored.
        QCOMPARE(PackingList::configKeys(), (QStringList{"السنة", "التصنيف", "السعر", "الترقيم الدولي"}));
        // The text goes to the server as a text.
        PackingList list;
        list.config = text;
        // Sent as a nested object, the value would be refused by the list's own reader, which
        // accepts only a text for config.
        QCOMPARE(list.toMap().value("config"), QJsonValue(text));
    }
};

// The class is defined in a .cpp file, so the code that moc generates for its Q_OBJECT has to be
// included after it, at the end.
PUBLISHING_TEST(SalesDocumentsTest)
#include "sales_documents_test.moc"
