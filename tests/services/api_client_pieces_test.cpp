// Long list answers are parsed a piece at a time (ListReaders::readInPieces): the records must
// be those of the whole-document path, over the project's own server, and an answer that
// cannot be read in pieces must fail exactly as the whole-document path fails.
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "services/document_reader.h"
#include "services/list_readers.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"
#include "utils/record_id.h"

#include <QSet>
#include <QTest>
#include <QThread>
#include <mutex>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
ApiResponse fetch(const QString &path)
{
    return await(ApiTransport::send(ApiRequest::get(path).failure(QStringLiteral("fetch"))));
}

// The whole-document path's failure text for the answer, or "" when it reads.
template <typename T, typename Reader>
QString wholeFailure(ApiResponse response, Reader reader)
{
    try {
        reader(ListReaders::takeArray(response));
    } catch (const FormatException &e) {
        return e.message();
    }
    return QString();
}

template <typename T, typename Reader>
QString piecesFailure(ApiResponse response, Reader reader, qsizetype pieceBytes)
{
    try {
        ListReaders::readInPieces<T>(response, reader, pieceBytes);
    } catch (const FormatException &e) {
        return e.message();
    }
    return QString();
}

const auto readInvoices = DocumentReader::Reader<PublishingSalesInvoice, PublishingSaleItem>{};
const auto readBooks = ListReaders::ListReader<PublishingBook>{};
const auto readMovements = ListReaders::ListReader<PublishingTransaction>{};

// Books, but not one record per element: the fourth of what it is given is left out, or
// given twice.
struct UnevenBookReader
{
    bool twice = false;
    QList<PublishingBook> uneven(QList<PublishingBook> books) const
    {
        if (books.size() > 3) {
            if (twice)
                books.insert(3, books.at(3));
            else
                books.remove(3);
        }
        return books;
    }
    QList<PublishingBook> operator()(const QJsonArray &array) const { return uneven(readBooks(array)); }
    QList<PublishingBook> operator()(const JsonScan::Objects &objects) const { return uneven(readBooks(objects)); }
};
// An answer of `count` treasury movements, each with a statement of `statementBytes` letters.
QByteArray movementsAnswer(int count, int statementBytes)
{
    QByteArray whole = "[";
    for (int i = 0; i < count; ++i)
        whole += QByteArray(i ? "," : "") + "{\"id\":\"m" + QByteArray::number(i)
                 + "\",\"amount\":12.5,\"date\":\"2024-01-01\",\"statement\":\"" + QByteArray(statementBytes, 'x')
                 + "\"}";
    return whole + "]";
}

// Books, noting the threads that read them.
struct ThreadsSeen
{
    std::mutex mutex;
    QSet<QThread *> threads;
};
struct ThreadNotingReader
{
    std::shared_ptr<ThreadsSeen> seen;
    void note() const
    {
        const std::lock_guard lock(seen->mutex);
        seen->threads.insert(QThread::currentThread());
    }
    QList<PublishingBook> operator()(const QJsonArray &array) const { return note(), readBooks(array); }
    QList<PublishingBook> operator()(const JsonScan::Objects &objects) const { return note(), readBooks(objects); }
};
} // namespace

class ApiClientPiecesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalServer> m_server;
    std::unique_ptr<ClientSandbox> m_sandbox;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<LocalServer>();
        m_sandbox = std::make_unique<ClientSandbox>();
        m_sandbox->connect(m_server->origin());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));

        // Enough records for many pieces at a few kilobytes each, with texts that need
        // escapes and brackets inside texts.
        QList<PublishingBook> books;
        for (int i = 0; i < 40; ++i) {
            PublishingBook book = Records::book(newRecordId(), QStringLiteral("كتاب [%1] \"مختار\", جزء\\%1").arg(i));
            book.authorName = QStringLiteral("مؤلف {%1}").arg(i % 7);
            book.quantity = 1000;
            await(ApiService::saveBook(book));
            books << book;
        }
        PublishingClient client = Records::client(newRecordId(), QStringLiteral("مكتبة النور"));
        await(ApiService::addClient(client));
        for (int n = 0; n < 30; ++n) {
            PublishingSalesInvoice invoice = Records::salesInvoice();
            invoice.id = newRecordId();
            invoice.number = n + 1;
            invoice.partyId = client.id;
            invoice.partyName = client.companyName;
            invoice.isCash = n % 2 == 0;
            QList<PublishingSaleItem> lines;
            for (int l = 0; l < 1 + n % 4; ++l) {
                const PublishingBook &book = books.at((n + l) % books.size());
                PublishingSaleItem line = Records::saleLine(newRecordId(), book.id, 1 + l, book.price);
                line.bookName = book.bookName;
                lines << line;
            }
            invoice.total = 0;
            for (const PublishingSaleItem &line : lines)
                invoice.total += line.total;
            invoice.netTotal = invoice.total;
            await(ApiService::saveSalesInvoice(invoice, lines));
        }
    }

    void cleanupTestCase()
    {
        m_sandbox.reset();
        m_server.reset();
    }

    void sameRecordsAsTheWholeAnswer_data()
    {
        QTest::addColumn<qsizetype>("pieceBytes");
        QTest::newRow("one element a piece") << qsizetype(1);
        QTest::newRow("a few elements a piece") << qsizetype(3000);
        QTest::newRow("the client's pieces") << ListReaders::kListPieceBytes;
    }
    void sameRecordsAsTheWholeAnswer()
    {
        QFETCH(qsizetype, pieceBytes);
        ApiResponse invoices = fetch("/sales-invoices");
        const QList<PublishingSalesInvoice> wholeInvoices = readInvoices(invoices.array());
        QCOMPARE(wholeInvoices.size(), 30);
        QCOMPARE(ListReaders::readInPieces<PublishingSalesInvoice>(invoices, readInvoices, pieceBytes), wholeInvoices);
        QVERIFY(invoices.bytes.isEmpty()); // let go once read

        ApiResponse books = fetch("/books");
        const QList<PublishingBook> wholeBooks = readBooks(books.array());
        QCOMPARE(wholeBooks.size(), 40);
        QCOMPARE(ListReaders::readInPieces<PublishingBook>(books, readBooks, pieceBytes), wholeBooks);

        ApiResponse movements = fetch("/client-transactions");
        const QList<PublishingTransaction> wholeMovements = readMovements(movements.array());
        QVERIFY(!wholeMovements.isEmpty());
        QCOMPARE(ListReaders::readInPieces<PublishingTransaction>(movements, readMovements, pieceBytes),
                 wholeMovements);
    }

    // Pieces are put in their places in the list by count; a reader that does not give one
    // record per element gets the whole list instead, as it would without pieces.
    void readerOfAnotherCountReadsTheWholeList_data()
    {
        QTest::addColumn<bool>("twice");
        QTest::newRow("one left out") << false;
        QTest::newRow("one given twice") << true;
    }
    void readerOfAnotherCountReadsTheWholeList()
    {
        QFETCH(bool, twice);
        const UnevenBookReader reader{twice};
        ApiResponse books = fetch("/books");
        const QList<PublishingBook> whole = reader(books.array());
        QCOMPARE(whole.size(), twice ? 41 : 39);
        QCOMPARE(ListReaders::readInPieces<PublishingBook>(books, reader, 3000), whole);
    }

    // The operations the store loads with read in pieces too, while their bytes arrive.
    void operationsReadTheWholeList()
    {
        QCOMPARE(await(ApiService::getSalesInvoices()), readInvoices(fetch("/sales-invoices").array()));
        QCOMPARE(await(ApiService::getBooks()), readBooks(fetch("/books").array()));
        QCOMPARE(await(ApiService::getClientTransactions()), readMovements(fetch("/client-transactions").array()));
        QCOMPARE(ApiTransport::requestsUnderWay(), 0);
    }

    // Answers that are not a well-formed array, or whose element a reader refuses, fail with
    // the whole-document path's text (the element named by its place in the whole list).
    void failsAsTheWholeAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        QByteArray invoices = "[";
        for (int i = 0; i < 12; ++i)
            invoices += QByteArray(i ? "," : "") + "{\"id\":\"i" + QByteArray::number(i) + "\",\"items\":[]}";
        invoices += "]";
        const QByteArray json = "application/json";
        QTest::newRow("truncated") << invoices.left(invoices.size() - 5) << json
                                   << "The answer is not JSON (unterminated string at offset 274): "
                                      "[{\"id\":\"i0\",\"items\":[]},{\"id\":\"i1\",\"items\":[]},{\"id\":\"i2\",\"i";
        QTest::newRow("malformed element late in the list")
            << QByteArray(invoices).replace("\"i9\"", "i9") << json
            << "The answer is not JSON (illegal number at offset 214): "
               "[{\"id\":\"i0\",\"items\":[]},{\"id\":\"i1\",\"items\":[]},{\"id\":\"i2\",\"i";
        QTest::newRow("element not an object late in the list")
            << QByteArray(invoices).replace("{\"id\":\"i10\",\"items\":[]}", "7") << json
            << "Expected a JSON object at position 10 of the list, got a number";
        QTest::newRow("document without items late in the list")
            << QByteArray(invoices).replace("{\"id\":\"i11\",\"items\":[]}", "{\"id\":\"i11\"}") << json
            << "Expected a JSON array under \"items\" of element 11";
        QTest::newRow("not valid UTF-8") << QByteArray(invoices).replace("i5", "\xC3\x28") << json
                                         << "The answer is not valid utf-8 text";
        QTest::newRow("an object") << QByteArray("{\"items\":[]}") << json
                                   << "Expected a JSON array in the answer, got a JSON object";
        QTest::newRow("empty body") << QByteArray() << json
                                    << "The answer is not JSON (illegal value at offset 0): empty body";
        // Read whole (the charset's own way), and read.
        QTest::newRow("another charset") << invoices << QByteArray("application/json; charset=latin1") << "";
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + invoices << json << "";
    }
    void failsAsTheWholeAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        ScriptedServer server;
        server.script("GET", "/api/list", 200, body, contentType);
        const ApiResponse response =
            await(ApiTransport::send(ApiRequest::absolute(HttpMethod::Get, server.apiBase() + "/list")));
        QCOMPARE(wholeFailure<PublishingSalesInvoice>(response, readInvoices), text);
        QCOMPARE(piecesFailure<PublishingSalesInvoice>(response, readInvoices, 1), text);
        QCOMPARE(piecesFailure<PublishingSalesInvoice>(response, readInvoices, ListReaders::kListPieceBytes), text);
        if (text.isEmpty()) {
            ApiResponse copy = response;
            QCOMPARE(ListReaders::readInPieces<PublishingSalesInvoice>(copy, readInvoices, 1).size(), 12);
        }
        // Read while it arrives: the same records, or the same failure.
        QString streamed;
        qsizetype count = -1;
        try {
            count =
                await(ListReaders::fetchList<PublishingSalesInvoice>(ApiRequest::absolute(HttpMethod::Get,
                                                                                          server.apiBase() + "/list"),
                                                                     readInvoices))
                    .size();
        } catch (const FormatException &e) {
            streamed = e.message();
        }
        QCOMPARE(streamed, text);
        if (text.isEmpty()) QCOMPARE(count, 12);
        QCOMPARE(ApiTransport::requestsUnderWay(), 0);
    }

    // A long answer found broken after many of its pieces were read fails as the whole answer
    // does, from the one request.
    void brokenLateInALongAnswer()
    {
        const QByteArray whole = movementsAnswer(3000, 300);
        QVERIFY(whole.size() > 3 * ListReaders::kListPieceBytes);
        const QList<QByteArray> broken{whole.left(whole.size() - 40) + "}}]", whole.left(whole.size() - 3),
                                       QByteArray(whole).replace("\"m2990\"", "m2990"),
                                       QByteArray(whole).replace("{\"id\":\"m2990\"", "{\"xd\":\"m2990\"")};
        for (const QByteArray &body : broken) {
            ScriptedServer server;
            server.script("GET", "/api/list", 200, body);
            const ApiRequest request = ApiRequest::absolute(HttpMethod::Get, server.apiBase() + "/list");
            const QString whole =
                wholeFailure<PublishingTransaction>(await(ApiTransport::send(request)), readMovements);
            QVERIFY(!whole.isEmpty());
            QString failure;
            try {
                await(ListReaders::fetchList<PublishingTransaction>(request));
            } catch (const FormatException &e) {
                failure = e.message();
            }
            QCOMPARE(failure, whole);
            QCOMPARE(server.requests().size(), 2);
            QCOMPARE(ApiTransport::requestsUnderWay(), 0);
        }
    }

    // Lists read at the same time share what their threads read with (texts among it): each
    // still gets its own records, and once none is read, nothing of theirs is held.
    void listsReadAtOnceKeepTheirOwnRecords()
    {
        const QList<PublishingSalesInvoice> invoices = readInvoices(fetch("/sales-invoices").array());
        const QList<PublishingBook> books = readBooks(fetch("/books").array());
        const QList<PublishingTransaction> movements = readMovements(fetch("/client-transactions").array());
        std::weak_ptr<ListReaders::Readings> used;
        for (int round = 0; round < 3; ++round) {
            QCoro::Task<QList<PublishingSalesInvoice>> invoicesRead = ListReaders::fetchList<PublishingSalesInvoice>(
                ApiRequest::get("/sales-invoices").failure(QStringLiteral("fetch")), readInvoices);
            QCoro::Task<QList<PublishingBook>> booksRead =
                ListReaders::fetchList<PublishingBook>(ApiRequest::get("/books").failure(QStringLiteral("fetch")));
            QCoro::Task<QList<PublishingTransaction>> movementsRead = ListReaders::fetchList<PublishingTransaction>(
                ApiRequest::get("/client-transactions").failure(QStringLiteral("fetch")));
            used = ListReaders::Readings::shared();
            QCOMPARE(await(std::move(booksRead)), books);
            QCOMPARE(await(std::move(invoicesRead)), invoices);
            QCOMPARE(await(std::move(movementsRead)), movements);
            QVERIFY(used.expired());
        }
    }

    // The records of one full load are made on one set of threads, and those of the next on
    // the other set: each thread's heap then holds the records of one load only.
    void successiveLoadsAreReadOnSeparateThreads()
    {
        auto readOnce = [] {
            auto seen = std::make_shared<ThreadsSeen>();
            for (int i = 0; i < 6; ++i) {
                const QList<PublishingBook> books = await(
                    ListReaders::fetchList<PublishingBook>(ApiRequest::get("/books").failure(QStringLiteral("fetch")),
                                                           ThreadNotingReader{seen}));
                if (books.size() != 40) return QSet<QThread *>();
            }
            return seen->threads;
        };
        ListReaders::turnListReaders();
        const QSet<QThread *> first = readOnce();
        ListReaders::turnListReaders();
        const QSet<QThread *> second = readOnce();
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        QVERIFY(!first.intersects(second));
        QVERIFY(!first.contains(QThread::currentThread()));
        QVERIFY(!second.contains(QThread::currentThread()));
        ListReaders::turnListReaders();
        QVERIFY(!readOnce().intersects(second));
    }

    // A list read again has room for as many records as last time made at once: its block was
    // grown by doubling, each step a fresh block with every record copied, and the last one
    // left up to twice the list.
    void aListReadAgainHasRoomForItsLastLengthAtOnce()
    {
        ScriptedServer server;
        server.script("GET", "/api/list", 200, movementsAnswer(3000, 300));
        const ApiRequest request = ApiRequest::absolute(HttpMethod::Get, server.apiBase() + "/list");
        const QList<PublishingTransaction> first = await(ListReaders::fetchList<PublishingTransaction>(request));
        QCOMPARE(first.size(), 3000);
        const QList<PublishingTransaction> again = await(ListReaders::fetchList<PublishingTransaction>(request));
        QCOMPARE(again.size(), 3000);
        QVERIFY2(again.capacity() <= 3000 + 3000 / 64, qPrintable(QString::number(again.capacity())));
    }

    // An answer too long to keep whole whose bytes went as they were read is asked for once
    // more when it proves broken late, and read whole: its records, or its failure.
    void longBrokenAnswerIsAskedForAgain()
    {
        const QByteArray whole = movementsAnswer(4000, 1500);
        QVERIFY(whole.size() > 5 * 1024 * 1024);
        ScriptedServer server;
        server.script("GET", "/api/list", 200, whole.left(whole.size() - 3));
        server.script("GET", "/api/list", 200, whole);
        const ApiRequest request = ApiRequest::absolute(HttpMethod::Get, server.apiBase() + "/list");
        QCOMPARE(await(ListReaders::fetchList<PublishingTransaction>(request)).size(), 4000);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(ApiTransport::requestsUnderWay(), 0);
    }
};

PUBLISHING_TEST(ApiClientPiecesTest)
#include "api_client_pieces_test.moc"
