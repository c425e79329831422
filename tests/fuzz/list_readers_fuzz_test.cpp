// The list readers' fuzz target. An answer's bytes are read as a list of books, of sales
// invoices (with their lines) and of client movements, in small pieces as the client reads
// long answers and whole: both ways give the same records, or both fail with the same
// FormatException; nothing else may happen. LLVMFuzzerTestOneInput is the entry a fuzzing
// engine calls; the test below drives it from a few seed answers with a fixed sequence of byte
// changes for PUBLISHING_FUZZ_SECONDS (2 by default; scripts/test-sanitize runs it longer under
// AddressSanitizer and UndefinedBehaviorSanitizer).
#include "models/publishing_book_model.h"
#include "models/publishing_invoice_model.h"
#include "models/transaction_models.h"
#include "services/api_transport.h"
#include "services/document_reader.h"
#include "services/list_readers.h"
#include "support/test_registry.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <cstdint>
#include <cstdlib>

namespace {

// QJsonObject keeps its keys sorted, so two records with the same fields give the same text and
// can be compared as strings.
QString compact(const QJsonObject &map)
{
    return QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact));
}

// The three overloads turn records into strings, so whole and inPieces can return either records
// or a failure in one type. The record type picks the overload.
QStringList texts(const QList<PublishingBook> &books)
{
    QStringList out;
    for (const PublishingBook &book : books)
        out << compact(book.toMap());
    return out;
}

QStringList texts(const QList<PublishingTransaction> &movements)
{
    QStringList out;
    for (const PublishingTransaction &m : movements)
        out << QStringList{m.id,
                           m.clientId,
                           m.type,
                           QString::number(m.amount),
                           m.date,
                           m.description,
                           m.currencyName.value_or("none"),
                           m.isCash ? "cash" : "not cash"}
                   .join(u'|');
    return out;
}

// Each invoice is followed by its lines, so a lost line, or one that landed in another invoice,
// changes the list.
QStringList texts(const QList<PublishingSalesInvoice> &invoices)
{
    QStringList out;
    for (const PublishingSalesInvoice &invoice : invoices) {
        out << compact(invoice.toMap());
        for (const PublishingSaleItem &line : invoice.items)
            out << compact(line.toMap(invoice.id));
    }
    return out;
}

// The records as texts, or the failure's text.
template <typename T, typename Reader>
QStringList whole(ApiResponse response, const Reader &reader)
{
    // Only FormatException is caught. Any other exception leaves the function and ends the run,
    // which enforces the rule that nothing else may happen.
    try {
        return texts(reader(ListReaders::takeArray(response)));
    } catch (const FormatException &e) {
        // The message becomes part of the result, so both ways of reading must fail with the same
        // words and not merely both fail.
        return {QStringLiteral("failure ") + e.message()};
    }
}

// Takes the response by value, as whole does, so whatever one reading does to its copy can't
// change what the other one reads.
template <typename T, typename Reader>
QStringList inPieces(ApiResponse response, const Reader &reader)
{
    try {
        return texts(ListReaders::readInPieces<T>(response, reader, 48, 1));
    } catch (const FormatException &e) {
        return {QStringLiteral("failure ") + e.message()};
    }
}

template <typename T, typename Reader>
void compare(const QByteArray &bytes, const Reader &reader)
{
    ApiResponse response;
    response.status = 200;
    response.contentType = "application/json";
    response.bytes = bytes;
    if (whole<T>(response, reader) != inPieces<T>(response, reader)) {
        // Damaged bytes may hold zeros or broken UTF-8, which would cut or garble the log. Base64
        // keeps them whole, so the input can be decoded and run again.
        qCritical("The list read in pieces differs from the list read whole: %s", bytes.toBase64().constData());
        // Aborting is what a fuzzing engine records as a finding. A QTest check wouldn't serve
        // here, since the function also runs outside a test.
        std::abort();
    }
}

// One answer for each kind of record plus an empty list. Each seed goes through all three readers,
// so a reader also meets lists with the fields of another kind.
const QList<QByteArray> &seeds()
{
    static const QList<QByteArray> answers{
        R"([{"id":"b1","bookName":"كتاب أول","authorName":"مؤلف","price":40.5,"cost":20,"quantity":3,)"
        R"("categoryId":"c1","isbn":"978-1","coverPath":null,"extra":{"a":[1,true,false,"x"]}},)"
        "\n {\"id\":\"b2\",\"bookName\":\"ب\\\"\\u0628\",\"price\":-1e2,\"quantity\":0},"
        R"({"id":"b3","bookName":"","price":0.25,"quantity":-7,"tags":[]}])",
        R"([{"id":"i1","invoiceNumber":12,"clientId":"c1","date":"2024-05-01","totalAmount":150,)"
        R"("paidAmount":50,"isCash":false,"items":[{"bookId":"b1","bookName":"كتاب","quantity":2,"price":75,)"
        R"("total":150}]},{"id":"i2","invoiceNumber":13,"date":"2024-05-02","totalAmount":0,"items":[]}])",
        R"([{"id":"t1","clientId":"c1","type":"payment","amount":12.5,"date":"2024-01-01",)"
        R"("description":"دفعة","currencyName":"USD","isCash":true},{"id":"t2","clientId":"c2",)"
        R"("type":"invoice","amount":-3,"date":"2024-01-02","description":""}])",
        "[]",
    };
    return answers;
}

// Applies one to four changes, each on the result of the one before. The generator is passed in,
// so its fixed seed decides the whole sequence.
QByteArray mutated(QRandomGenerator &random)
{
    // JSON's punctuation, digits and some letters of its literals, then bytes that break UTF-8.
    // The "- 1" below leaves out the terminating zero.
    static const char interesting[] = "\"\\,:{}[]0123456789-.eE +ntfulx\x80\xd8\xff";
    QByteArray text = seeds().at(random.bounded(int(seeds().size())));
    const int changes = 1 + random.bounded(4);
    for (int c = 0; c < changes; ++c) {
        // An earlier cut can leave the text empty, and then only position 0 is valid. Otherwise
        // the position is that of an existing byte.
        const qsizetype at = text.isEmpty() ? 0 : random.bounded(text.size());
        const char byte = interesting[random.bounded(int(sizeof interesting - 1))];
        switch (random.bounded(6)) {
        case 0:
            if (!text.isEmpty()) text[at] = byte;
            break;
        case 1: text.insert(at, byte); break;
        case 2: text.remove(at, 1); break;
        case 3: { // a run of the text repeated in place
            // The run is 1 to 40 bytes long but stops at the end of the text: at position 90 of
            // 100 it is at most 10.
            const qsizetype length = qMin<qsizetype>(text.size() - at, 1 + random.bounded(40));
            text.insert(at, text.mid(at, length));
            break;
        }
        case 4: text.truncate(at); break;
        default: { // a piece of another seed spliced in
            const QByteArray &other = seeds().at(random.bounded(int(seeds().size())));
            const qsizetype from = other.isEmpty() ? 0 : random.bounded(other.size());
            text.insert(at, other.mid(from, 1 + random.bounded(60)));
            break;
        }
        }
    }
    return text;
}

} // namespace

// The name, C linkage and signature are fixed by the engine, which looks the function up when
// linking.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A copy of the input, since the buffer belongs to the caller.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    compare<PublishingBook>(bytes, ListReaders::ListReader<PublishingBook>{});
    compare<PublishingTransaction>(bytes, ListReaders::ListReader<PublishingTransaction>{});
    compare<PublishingSalesInvoice>(bytes, DocumentReader::Reader<PublishingSalesInvoice, PublishingSaleItem>{});
    return 0;
}

class ListReadersFuzz : public QObject
{
    Q_OBJECT
private slots:
    void damagedAnswers()
    {
        bool given = false;
        const int seconds = qEnvironmentVariableIntValue("PUBLISHING_FUZZ_SECONDS", &given);
        // An unset, unreadable, zero or negative setting falls back to 2 seconds, so 2000 ms; a
        // setting of 5 gives 5000.
        const qint64 budget = (given && seconds > 0 ? seconds : 2) * 1000;
        // The fixed seed repeats the same inputs in each run. Only how many of them fit into the
        // time differs from machine to machine.
        QRandomGenerator random(20261216);
        // The undamaged answers go first, before the clock starts, so they are read however short
        // the time is.
        for (const QByteArray &seed : seeds())
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(seed.constData()), std::size_t(seed.size()));
        QElapsedTimer clock;
        clock.start();
        int rounds = 0;
        while (clock.elapsed() < budget) {
            const QByteArray text = mutated(random);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(text.constData()), std::size_t(text.size()));
            ++rounds;
        }
        qInfo("%d damaged answers read", rounds);
        // A mismatch has already aborted the process by now, so this only makes sure that the loop
        // ran at all.
        QVERIFY(rounds > 0);
    }
};

PUBLISHING_TEST(ListReadersFuzz)
#include "list_readers_fuzz_test.moc"
