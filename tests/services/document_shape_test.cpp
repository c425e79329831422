// Every kind of commercial document against the one table of key spellings: a record with
// every field set is written and read back the same, every key it writes is in the table,
// and the client's list reader reads the same record from the keys spelled as the server
// may spell them, from a parsed list and from its text.
#include "models/document_keys.h"
#include "models/packing_list_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"
#include "services/document_reader.h"
#include "services/json_elements.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <functional>
#include <type_traits>

namespace {

namespace K = DocumentKeys;

void fillAmounts(DocumentAmounts &a)
{
    a.total = 1500;
    a.cashDiscount = 50.5;
    a.percentageDiscount = 10;
    a.netTotal = 1305;
    a.currencyName = QStringLiteral("دولار");
    a.multiplyBy = 2;
    a.divideBy = 48.5;
    a.currencyNetTotal = 27;
}

void fillPayment(DocumentPayment &p)
{
    p.isCash = true;
    p.paymentSource = QStringLiteral("treasury");
}

// A header with every shared field set: id, number, day, party, amounts and (where the kind
// has one) payment.
template <typename Document>
Document filledHeader(const char *id, const char *date)
{
    Document d;
    d.id = QString::fromLatin1(id);
    d.date = QString::fromLatin1(date);
    fillAmounts(d);
    if constexpr (std::is_base_of_v<DocumentPayment, Document>) fillPayment(d);
    return d;
}

template <typename Document>
Document fromClient(Document d)
{
    d.partyId = QStringLiteral("c1");
    d.partyName = QStringLiteral("مكتبة النور");
    return d;
}

template <typename Document>
Document fromSupplier(Document d)
{
    d.partyId = QStringLiteral("s1");
    d.partyName = QStringLiteral("مطبعة الأمل");
    return d;
}

template <typename Line>
Line line(const QString &id)
{
    Line l;
    l.id = id;
    l.bookId = QStringLiteral("b-") + id;
    l.bookName = QStringLiteral("كتاب ") + id;
    l.quantity = 5;
    l.price = 300.5;
    l.total = 1502.5;
    l.currencyPrice = 6.19;
    l.currencyTotal = 31;
    return l;
}

// How a kind's keys may come from the server to its reader.
enum class Reading {
    Renamed, // through the client's key renaming (sales and purchase invoices, returns)
    Stored, // as the server stored them, lower-case spellings read by the record itself
};

// One kind: its written maps, the kind's own reading, and a check that a list read by the
// client's list reader gives the record back.
struct Kind
{
    QJsonObject header;
    QList<QJsonObject> lines;
    Reading reading = Reading::Renamed;
    std::function<bool(const QJsonObject &header, const QList<QJsonObject> &lines)> readsBack;
    std::function<bool(const QJsonArray &list)> listReadsBack;
    std::function<bool(const JsonScan::Objects &list)> scannedReadsBack;
};

template <typename Document, typename Line, typename ListReader>
Kind kindOf(const Document &document, Reading reading, ListReader reader)
{
    Kind kind;
    kind.reading = reading;
    kind.header = document.toMap();
    for (const Line &l : document.items)
        kind.lines.append(l.toMap(document.id));
    kind.readsBack = [document](const QJsonObject &header, const QList<QJsonObject> &lines) {
        QList<Line> read;
        for (const QJsonObject &l : lines)
            read.append(Line::fromMap(l));
        return Document::fromMap(header, read) == document;
    };
    kind.listReadsBack = [document, reader](const QJsonArray &list) {
        const QList<Document> read = reader(list);
        return read.size() == 1 && read.first() == document;
    };
    kind.scannedReadsBack = [document, reader](const JsonScan::Objects &list) {
        const QList<Document> read = reader(list);
        return read.size() == 1 && read.first() == document;
    };
    return kind;
}

Kind kindNamed(const QString &name)
{
    if (name == u"sales invoice") {
        auto d = fromClient(filledHeader<PublishingSalesInvoice>("inv-1", "2024-03-05 14:30"));
        d.number = 12;
        d.buyerName = QStringLiteral("سعيد");
        d.buyerPhone = QStringLiteral("0100");
        PublishingSaleItem l = line<PublishingSaleItem>(QStringLiteral("l1"));
        l.cost = 120;
        d.items = {l, line<PublishingSaleItem>(QStringLiteral("l2"))};
        return kindOf<PublishingSalesInvoice, PublishingSaleItem>(
            d, Reading::Renamed, DocumentReader::Reader<PublishingSalesInvoice, PublishingSaleItem>{});
    }
    if (name == u"quotation") {
        auto d = fromClient(filledHeader<PublishingQuotation>("q-1", "2024-03-05"));
        d.number = 7;
        d.isConverted = 1;
        PublishingQuotationItem l = line<PublishingQuotationItem>(QStringLiteral("l1"));
        l.cost = 99.5;
        d.items = {l};
        return kindOf<PublishingQuotation, PublishingQuotationItem>(
            d, Reading::Stored,
            DocumentReader::StoredReader<PublishingQuotation, PublishingQuotationItem>{"Quotation"});
    }
    if (name == u"sales return") {
        auto d = fromClient(filledHeader<PublishingSalesReturn>("r-1", "2024-03-06 10:00"));
        d.number = 3;
        d.originalInvoiceId = QStringLiteral("inv-1");
        d.originalInvoiceNumber = 12;
        PublishingReturnItem l = line<PublishingReturnItem>(QStringLiteral("l1"));
        l.cost = 120;
        l.originalItemId = QStringLiteral("inv-l1");
        d.items = {l};
        return kindOf<PublishingSalesReturn, PublishingReturnItem>(
            d, Reading::Renamed, DocumentReader::Reader<PublishingSalesReturn, PublishingReturnItem>{});
    }
    if (name == u"purchase invoice") {
        auto d = fromSupplier(filledHeader<PublishingPurchaseInvoice>("pi-1", "2024-04-01 11:15"));
        d.number = 31;
        PublishingPurchaseItem l;
        l.id = QStringLiteral("pl-1");
        l.bookId = QStringLiteral("b1");
        l.categoryId = QStringLiteral("cat1");
        l.categoryName = QStringLiteral("روايات");
        l.bookName = QStringLiteral("كتاب");
        l.authorName = QStringLiteral("كاتب");
        l.quantity = 100;
        l.price = 20.25;
        l.total = 2025;
        l.publicationYear = QStringLiteral("2024");
        l.depositNumber = QStringLiteral("55/2024");
        l.isbn = QStringLiteral("978-2");
        l.publisherId = QStringLiteral("p1");
        l.publisherName = QStringLiteral("دار");
        l.coverPath = QStringLiteral("covers/b1.png");
        l.sellingPrice = 45;
        l.currencyPrice = 0.4;
        l.currencyTotal = 40;
        d.items = {l};
        return kindOf<PublishingPurchaseInvoice, PublishingPurchaseItem>(
            d, Reading::Renamed, DocumentReader::Reader<PublishingPurchaseInvoice, PublishingPurchaseItem>{});
    }
    if (name == u"purchase return") {
        auto d = fromSupplier(filledHeader<PublishingPurchaseReturn>("pr-1", "2024-04-02 09:00"));
        d.number = 4;
        d.originalInvoiceId = QStringLiteral("pi-1");
        d.originalInvoiceNumber = 31;
        PublishingPurchaseReturnItem l = line<PublishingPurchaseReturnItem>(QStringLiteral("prl-1"));
        l.originalItemId = QStringLiteral("pl-1");
        d.items = {l};
        return kindOf<PublishingPurchaseReturn, PublishingPurchaseReturnItem>(
            d, Reading::Renamed, DocumentReader::Reader<PublishingPurchaseReturn, PublishingPurchaseReturnItem>{});
    }
    PackingList d;
    d.id = QStringLiteral("p-1");
    d.number = 4;
    d.date = QStringLiteral("2024-03-07");
    d.invoiceType = QStringLiteral("sales");
    d.invoiceId = QStringLiteral("inv-1");
    d.invoiceNumber = 12;
    d.partyName = QStringLiteral("مكتبة النور");
    d.items = {PackingListItem{QStringLiteral("pk-1"), QStringLiteral("b1"), QStringLiteral("كتاب"),
                               QStringLiteral("كاتب"), 12, QStringLiteral("3")}};
    return kindOf<PackingList, PackingListItem>(d, Reading::Stored,
                                                DocumentReader::StoredReader<PackingList, PackingListItem>{
                                                    "Packing list"});
}

// The map with each key spelled as the server may answer it to a reader of that kind: the
// spelling the client renames, else the lower-case one.
QJsonObject serverSpelled(const QJsonObject &map, Reading reading)
{
    QJsonObject spelled;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const K::Key *key = K::find(it.key());
        if (!key) qFatal("key %s is not in the table", qPrintable(it.key()));
        const char *spelling = reading == Reading::Renamed && key->renamedFrom ? key->renamedFrom
                               : key->lower                                    ? key->lower
                                                                               : key->name;
        spelled.insert(QLatin1StringView(spelling), it.value());
    }
    return spelled;
}

QJsonArray listOf(const QJsonObject &header, const QList<QJsonObject> &lines)
{
    QJsonArray items;
    for (const QJsonObject &l : lines)
        items.append(l);
    QJsonObject element = header;
    element.insert(K::name(K::items), items);
    return QJsonArray{element};
}

} // namespace

class DocumentShapeTest : public QObject
{
    Q_OBJECT
private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind :
             {"sales invoice", "quotation", "sales return", "purchase invoice", "purchase return", "packing list"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void writtenAndReadBack_data() { kinds_data(); }
    void writtenAndReadBack()
    {
        QFETCH(QString, kind);
        const Kind k = kindNamed(kind);
        QVERIFY(k.readsBack(k.header, k.lines));
        QVERIFY(k.listReadsBack(listOf(k.header, k.lines)));
    }

    // Every key a kind writes is in the table, and none is written under another spelling.
    void writtenKeysAreInTheTable_data() { kinds_data(); }
    void writtenKeysAreInTheTable()
    {
        QFETCH(QString, kind);
        const Kind k = kindNamed(kind);
        QList<QJsonObject> maps = k.lines;
        maps.prepend(k.header);
        for (const QJsonObject &map : maps) {
            for (const QString &key : map.keys()) {
                const K::Key *found = K::find(key);
                QVERIFY2(found, qPrintable(key));
                QVERIFY2(!found->renamedFrom || key != QLatin1StringView(found->renamedFrom), qPrintable(key));
            }
        }
    }

    // The money block goes out whole from every kind that has one.
    void moneyBlockWrittenByEveryKind_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"sales invoice", "quotation", "sales return", "purchase invoice", "purchase return"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void moneyBlockWrittenByEveryKind()
    {
        QFETCH(QString, kind);
        const QJsonObject header = kindNamed(kind).header;
        for (const K::Key &key : {K::total, K::cashDiscount, K::percentageDiscount, K::netTotal, K::currencyName,
                                  K::multiplyBy, K::divideBy, K::currencyNetTotal})
            QVERIFY2(header.contains(K::name(key)), key.name);
    }

    // The server's spellings read the same record through the client's list reader, from
    // the parsed list and from its text.
    void serverSpellingsReadTheSame_data() { kinds_data(); }
    void serverSpellingsReadTheSame()
    {
        QFETCH(QString, kind);
        const Kind k = kindNamed(kind);
        QList<QJsonObject> lines;
        for (const QJsonObject &l : k.lines)
            lines.append(serverSpelled(l, k.reading));
        const QJsonObject header = serverSpelled(k.header, k.reading);
        QVERIFY(header != k.header);
        const QJsonArray list = listOf(header, lines);
        QVERIFY(k.listReadsBack(list));

        const QByteArray text = QJsonDocument(list).toJson(QJsonDocument::Compact);
        const std::optional<QList<JsonElements::Range>> ranges = JsonElements::split(text);
        QVERIFY(ranges && ranges->size() == 1);
        JsonScan::Objects objects;
        QVERIFY(objects.scan(text, ranges->first().begin, ranges->last().end, 1));
        QVERIFY(objects.scanned(objects.element(0)));
        QVERIFY(k.scannedReadsBack(objects));
    }

    // One entry per spelling: no two keys share a name, and no server spelling is renamed
    // onto a key other than its own.
    void eachSpellingOnce()
    {
        QSet<QString> names;
        for (const K::Key &key : K::all()) {
            QVERIFY2(!names.contains(QLatin1StringView(key.name)), key.name);
            names.insert(QString::fromLatin1(key.name));
        }
        for (const K::Key &key : K::all()) {
            if (key.renamedFrom) QVERIFY2(!names.contains(QLatin1StringView(key.renamedFrom)), key.renamedFrom);
        }
    }
};

PUBLISHING_TEST(DocumentShapeTest)
#include "document_shape_test.moc"
