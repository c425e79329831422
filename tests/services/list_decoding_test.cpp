// Long lists are read by position through each record's key layout, which the decoding
// thread remembers from record to record. A record whose keys differ from its neighbours'
// must still read exactly as it reads alone, on a thread that has seen nothing before.
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/transaction_models.h"
#include "services/api_client.h"
#include "services/document_reader.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <functional>

namespace {

using Decode = std::function<QStringList(const QJsonArray &)>;

QString compact(const QJsonObject &map)
{
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

// Each record as JSON text, or the failure's text.
QStringList outcome(const Decode &decode, const QJsonArray &array)
{
    try {
        return decode(array);
    } catch (const FormatException &error) {
        return {QStringLiteral("failure ") + error.message()};
    }
}

// The whole list, and its elements one at a time, each on a fresh thread.
QStringList alone(const Decode &decode, const QJsonArray &array)
{
    QStringList result;
    for (const QJsonValue &element : array) {
        QStringList one;
        QThread *thread = QThread::create([&] { one = outcome(decode, QJsonArray{element}); });
        thread->start();
        thread->wait();
        delete thread;
        if (!one.isEmpty() && one.first().startsWith(u"failure "))
            return one;
        result << one;
    }
    return result;
}

QStringList books(const QJsonArray &array)
{
    QStringList out;
    for (const PublishingBook &book : ApiClient::readList<PublishingBook>(array))
        out << compact(book.toMap());
    return out;
}

QStringList houseMovements(const QJsonArray &array)
{
    QStringList out;
    for (const HouseTransaction &movement : ApiClient::readList<HouseTransaction>(array))
        out << compact(movement.toMap());
    return out;
}

QStringList clientMovements(const QJsonArray &array)
{
    QStringList out;
    for (const PublishingTransaction &m : ApiClient::readList<PublishingTransaction>(array))
        out << QStringList{m.id, m.clientId, m.type, QString::number(m.amount), m.date, m.description,
                           m.currencyName.value_or("none"), m.isCash ? "cash" : "not cash"}
                   .join(u'|');
    return out;
}

QStringList salesInvoices(const QJsonArray &array)
{
    QStringList out;
    for (const PublishingSalesInvoice &invoice : DocumentReader::read<PublishingSalesInvoice, PublishingSaleItem>(array)) {
        out << compact(invoice.toMap());
        for (const PublishingSaleItem &line : invoice.items)
            out << compact(line.toMap(invoice.id));
    }
    return out;
}

QJsonObject object(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// Copies of base with the changes of each entry of variants ("-key" removes a key, "key"
// with a value sets it), the base record between every two of them.
QJsonArray listAround(const QJsonObject &base, const QList<QPair<QString, QJsonValue>> &variants, int copies = 3)
{
    QJsonArray array;
    int n = 0;
    auto numbered = [&](QJsonObject map) {
        if (map.contains("id"))
            map.insert("id", QStringLiteral("id-%1").arg(n++));
        return map;
    };
    for (int i = 0; i < copies; ++i)
        array.append(numbered(base));
    for (const auto &[change, value] : variants) {
        QJsonObject map = base;
        for (const QString &part : change.split(u',')) {
            if (part.startsWith(u'-'))
                map.remove(part.mid(1));
            else
                map.insert(part, value);
        }
        array.append(numbered(map));
        array.append(numbered(base));
    }
    return array;
}

} // namespace

class ListDecodingTest : public QObject
{
    Q_OBJECT
private slots:
    void recordsReadAsAlone_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QJsonArray>("list");

        const QJsonObject book = object(R"({"authorName":"أحمد","bookName":"الطريق 1","categoryId":"c1",
            "categoryName":"تصنيف","cost":24.0,"coverPath":null,"depositNumber":"2020","id":"b1","isbn":"978",
            "price":40.0,"publicationYear":"2000","publisherId":null,"publisherName":null,"quantity":100})");
        const QList<QPair<QString, QJsonValue>> bookVariants{
            {"-cost", {}},                       // a key missing in the middle
            {"-id", {}},                         // a required key missing: fails as alone
            {"aaa", "extra"},                    // an extra key sorting first
            {"zzz", 5},                          // an extra key sorting last
            {"-price,pricf", 3},                 // one key exchanged for another of the same place
            {"coverPath", "/c.png"},             // a null becoming a value
            {"categoryId", QJsonValue::Null},    // a value becoming null
            {"quantity", 2.5},                   // a value of the wrong kind
            {"bookName", 7},
            {"-authorName,-bookName", {}},
        };
        for (const auto &variant : bookVariants)
            QTest::newRow(qPrintable(QStringLiteral("books ") + variant.first))
                << "books" << listAround(book, {variant});
        QTest::newRow("books, every variant in one list") << "books" << listAround(book, bookVariants.mid(2, 5));

        const QJsonObject house = object(R"({"id":"h1","type":"إيراد","amount":1475.5,"date":"2021-01-04",
            "description":"فاتورة","balanceAfter":1475.5,"currencyName":null,"accountId":null,"clientId":"c1",
            "clientname":"دار"})");
        QTest::newRow("house movements")
            << "house" << listAround(house, {{"-clientname", {}}, {"clientName", "x"}, {"currencyName", "USD"}});
        QTest::newRow("house movements, amount as text") << "house" << listAround(house, {{"amount", "5"}});

        const QJsonObject movement = object(R"({"id":"m1","clientId":"c1","type":"فاتورة","amount":8534.0,
            "date":"2021-01-01","description":"رقم 1","currencyName":null,"isCash":1})");
        QTest::newRow("client movements") << "movements"
                                          << listAround(movement, {{"isCash", true},
                                                                   {"isCash", "1"},
                                                                   {"isCash", QJsonValue::Null},
                                                                   {"-isCash", {}},
                                                                   {"balanceAfter", 3}});
        QTest::newRow("client movements, balance as text") << "movements" << listAround(movement, {{"balanceAfter", "3"}});

        const QJsonObject line = object(R"({"bookId":"b1","bookName":"كتاب","cost":36.9,"currencyPrice":null,
            "currencyTotal":null,"id":"l1","invoiceId":"i1","price":61.5,"quantity":5,"total":307.5})");
        const QJsonObject invoice = object(R"({"cashDiscount":0.0,"clientId":null,"clientName":null,
            "currencyName":null,"currencyNetTotal":null,"date":"2023-11-20","divideBy":null,"id":"i1",
            "multiplyBy":null,"netTotal":476.5,"percentageDiscount":0.0,"total":476.5,"buyerName":"مشتري",
            "buyerPhone":"0100","invoiceNumber":5,"isCash":1,"paymentSource":"treasury"})");
        auto withLines = [&](QJsonObject header, const QJsonArray &lines) {
            header.insert("items", lines);
            return header;
        };
        const QJsonArray lines = listAround(line, {{"-cost,cost_", 2.5}, {"bookid", "b9"}, {"-bookId,bookid", "b8"}});
        QJsonObject lowerCased;
        for (auto it = invoice.begin(); it != invoice.end(); ++it)
            lowerCased.insert(it.key().toLower(), it.value());
        QJsonObject renamedDiscount = invoice;
        renamedDiscount.remove("cashDiscount");
        renamedDiscount.insert("valuediscount", 12);
        QJsonObject rateAndFactor = invoice;
        rateAndFactor.insert("currencyrate", 3);
        rateAndFactor.insert("multiplyby", 4);
        QTest::newRow("sales invoices") << "sales"
                                        << QJsonArray{withLines(invoice, lines), withLines(lowerCased, lines),
                                                      withLines(invoice, lines), withLines(renamedDiscount, lines),
                                                      withLines(rateAndFactor, lines), withLines(invoice, lines)};
        QJsonObject badLine = line;
        badLine.insert("quantity", "5");
        QTest::newRow("sales invoices, a bad line") << "sales"
                                                    << QJsonArray{withLines(invoice, lines),
                                                                  withLines(invoice, QJsonArray{line, badLine})};
    }

    void recordsReadAsAlone()
    {
        QFETCH(QString, reader);
        QFETCH(QJsonArray, list);
        const Decode decode = reader == u"books"       ? Decode(books)
                              : reader == u"house"     ? Decode(houseMovements)
                              : reader == u"movements" ? Decode(clientMovements)
                                                       : Decode(salesInvoices);
        const QStringList expected = alone(decode, list);
        QVERIFY(!expected.isEmpty());
        // Twice: the second time every layout of the list is already known.
        QCOMPARE(outcome(decode, list), expected);
        QCOMPARE(outcome(decode, list), expected);
    }
};

PUBLISHING_TEST(ListDecodingTest)
#include "list_decoding_test.moc"
