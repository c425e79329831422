// The shared business store over HTTP against the scripted server: the full load's lists
// in flight together and shown in a fixed order, its stop at the first failed list, the kept
// load failure, the reloads after each write (a write stands when only its reload failed), the per-list signals, deleteAllBooks' report, the
// refusals of the rule checks (the rules themselves: tests/domain) and the bank rows.
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace TestSupport;
using TestSupport::json;
namespace Records = TestSupport::Records;

namespace {
// The twelve requests of the full load, in the same order as the names in kLoadOrder below. The
// query is part of the route, so clients and suppliers are two entries. Tests compare these paths
// sorted, because requests that are under way together reach the server in no fixed order. The
// bank statement's route is not among them.
const QStringList kInitPaths{
    "/api/books/categories",
    "/api/books",
    "/api/clients?isSupplier=false",
    "/api/clients?isSupplier=true",
    "/api/sales-invoices",
    "/api/sales-returns",
    "/api/quotations",
    "/api/packing-lists",
    "/api/purchase-invoices",
    "/api/purchase-returns",
    "/api/client-transactions",
    "/api/house-treasury",
};

// The per-list signals of a full load, in the order the lists are put in place.
const QStringList kLoadOrder{
    "categories", "books",        "clients",          "suppliers",       "salesInvoices",      "salesReturns",
    "quotations", "packingLists", "purchaseInvoices", "purchaseReturns", "clientTransactions", "houseTransactions"};

// Every list of the full load that the test scripts no answers of its own for answers an
// empty array. (The server answers each route's queue in order, so a test queues all the
// answers of a route before the store asks.)
void scriptEmptyLists(ScriptedServer &server, const QStringList &scriptedByTest = {})
{
    // A path the test has scripted is skipped. An extra empty list would be queued behind the
    // test's own answers and be served to a later reload, where the test counts on its last answer
    // being repeated.
    for (const QString &path : kInitPaths)
        if (!scriptedByTest.contains(path)) server.script("GET", path, 200, "[]");
}

// `mark` is the number of requests recorded before the step under test, so earlier traffic is left
// out. Writes are dropped too, and cutting the four characters of "GET " leaves the path with its
// query, in the form kInitPaths uses.
QStringList getPathsSince(const ScriptedServer &server, qsizetype mark)
{
    QStringList paths;
    for (const QString &line : TestSupport::requestsSince(server, mark))
        if (line.startsWith("GET ")) paths << line.mid(4);
    return paths;
}

// The per-list signals in the order they came.
struct ListSignalLog
{
    QStringList names;
    // Connects at once, so a log made after a load sees only what follows it. The lambdas keep a
    // pointer to this object, which therefore has to stay where it was built and must not be
    // copied elsewhere while signals come. The store is their context object, so the connections
    // end with it.
    explicit ListSignalLog(PublishingProvider &store)
    {
        // Clients and suppliers have a signal each, although `changed` comes once for the pair.
        // The bank rows are listed too, so that a full load or a write that touched them
        // unexpectedly would show up as a surplus name.
        const QList<QPair<const char *, void (PublishingProvider::*)()>> signalsByName{
            {"categories", &PublishingProvider::categoriesChanged},
            {"books", &PublishingProvider::booksChanged},
            {"clients", &PublishingProvider::clientsChanged},
            {"suppliers", &PublishingProvider::suppliersChanged},
            {"salesInvoices", &PublishingProvider::salesInvoicesChanged},
            {"salesReturns", &PublishingProvider::salesReturnsChanged},
            {"quotations", &PublishingProvider::quotationsChanged},
            {"packingLists", &PublishingProvider::packingListsChanged},
            {"purchaseInvoices", &PublishingProvider::purchaseInvoicesChanged},
            {"purchaseReturns", &PublishingProvider::purchaseReturnsChanged},
            {"clientTransactions", &PublishingProvider::clientTransactionsChanged},
            {"houseTransactions", &PublishingProvider::houseTransactionsChanged},
            {"bankTransactions", &PublishingProvider::bankTransactionsChanged},
        };
        // The lambda holds the name as a string of its own, since the loop's variables are gone by
        // the time a signal arrives.
        for (const auto &[name, signal] : signalsByName)
            QObject::connect(&store, signal, &store, [this, n = QString::fromLatin1(name)] { names << n; });
    }
};

PublishingSalesInvoice invoiceWithOneLine()
{
    PublishingSalesInvoice invoice = Records::salesInvoice();
    invoice.items = {Records::saleLine("l1", "b1", 2, 50)};
    return invoice;
}

// Works on a copy, so the caller's list keeps the order in which its entries arrived.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The invoice as the server lists it: its header with its lines under "items".
QByteArray invoiceListWithOneLine()
{
    const PublishingSalesInvoice invoice = invoiceWithOneLine();
    QJsonObject map = invoice.toMap();
    QJsonArray items;
    for (const PublishingSaleItem &item : invoice.items)
        items.append(item.toMap(invoice.id));
    map["items"] = items;
    return json(QJsonArray{map});
}

// The store starts its full load in its constructor, so tests wait here before they look at what a
// later call does. The wait runs the event loop, without which no answer would be handled. A
// timeout returns from this helper only: the test is then recorded as failed but goes on with its
// next line.
void waitLoaded(const PublishingProvider &store)
{
    QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 10000);
}

// Megabytes of a /proc/self/status line ("VmRSS").
double statusMb(const char *key)
{
    // A line of this file reads like "VmRSS:   20480 kB". Cutting the key and its colon and taking
    // the first word leaves 20480, which divided by 1024 gives 20. A file that does not open, or a
    // key that is not found, gives -1.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key)) return line.mid(qstrlen(key) + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Client movements, each described in a text of its own of some `descriptionBytes` letters.
QByteArray movementsAnswer(int count, int descriptionBytes)
{
    // Each text starts with the movement's own index, so no two records hold the same description.
    // A comma goes before each element but the first: a count of 0 gives "[]", and a count of 2
    // with 3 letters gives the descriptions "0xxx" and "1xxx".
    QByteArray whole = "[";
    for (int i = 0; i < count; ++i)
        whole += QByteArray(i ? "," : "") + "{\"id\":\"m" + QByteArray::number(i)
                 + "\",\"amount\":12.5,\"date\":\"2024-01-01\",\"clientId\":\"c1\",\"description\":\""
                 + QByteArray::number(i) + QByteArray(descriptionBytes, 'x') + "\"}";
    return whole + "]";
}

} // namespace

// The store begins its full load as it is constructed, so the answers to that load are queued
// before a test creates it. Tests of a later call first wait for the load and then mark how many
// requests the server has recorded, so that they see only those of the call they check. Each test
// has a sandbox and a store of its own, and nothing carries over between them.
class PublishingProviderTest : public QObject
{
    Q_OBJECT

private slots:
    void fullLoadRequestsEveryListOnceAndNotifiesPerList()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/books", 200, json(QJsonArray{Records::book("b1", "ألف").toMap()}));
        scriptEmptyLists(server, {"/api/books"});

        const qsizetype start = server.requests().size();
        PublishingProvider store;
        // Loading is on as soon as the constructor returns, before the event loop has handled an
        // answer. A wait for the end of loading can therefore not succeed before the load has
        // begun.
        QVERIFY(store.isLoading());
        waitLoaded(store);
        QCOMPARE(sorted(getPathsSince(server, start)), sorted(kInitPaths));
        QCOMPARE(store.books().size(), 1);
        QVERIFY(!store.hasLoadError());
        QVERIFY(store.lastLoadError().isEmpty());

        // Start, one per list (clients and suppliers together), end.
        const qsizetype mark = server.requests().size();
        QSignalSpy spy(&store, &PublishingProvider::changed);
        ListSignalLog lists(store);
        // Nothing is queued for this second load: each route repeats its last answer, so the same
        // lists come again.
        await(store.init());
        QCOMPARE(spy.count(), 13);
        QCOMPARE(sorted(getPathsSince(server, mark)), sorted(kInitPaths));
        QVERIFY(!store.isLoading());
        // Each list once, in this order whatever order the answers came in; the bank rows are
        // not part of the full load.
        QCOMPARE(lists.names, kLoadOrder);
    }

    // A long list read again goes back to the system once the new one is in place, not only at
    // the end of a full load: a reload held the records of two loads at its height.
    void aReplacedLongListHandsItsPagesBack()
    {
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
        QSKIP("pages handed back are checked with glibc's allocator only");
#endif
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // 6,000 descriptions of 1,000 letters: some 12 MB of records.
        constexpr int kCount = 6000;
        // A QString takes two bytes for each of these letters, so the descriptions alone hold
        // 6,000 x 1,000 x 2 = 12,000,000 bytes. The answer repeats, so the reload reads a list of
        // the same size.
        server.script("GET", "/api/client-transactions", 200, movementsAnswer(kCount, 1000));
        scriptEmptyLists(server, {"/api/client-transactions"});
        PublishingProvider store;
        waitLoaded(store);
        QVERIFY2(!store.hasLoadError(), qPrintable(store.lastLoadError()));
        QCOMPARE(store.clientTransactions().size(), kCount);
        // The trim after the full load, on the store's own thread.
        QTest::qWait(300);
        // Measured once the first load has settled. The limit below is 8 MB above this figure,
        // less than the 12 MB or so of one set of records, so a second set that stays resident
        // fails the check while smaller growth passes. The new figure is polled, because the old
        // list is freed on another thread some time after the reload has ended.
        const double before = statusMb("VmRSS");
        await(store.fetchClientTransactions());
        QCOMPARE(store.clientTransactions().size(), kCount);
        // Held beside the new list until it is freed on the store's thread; then handed back.
        QTRY_VERIFY2_WITH_TIMEOUT(statusMb("VmRSS") < before + 8,
                                  qPrintable(QStringLiteral("resident %1 MB, %2 MB before the list was read again")
                                                 .arg(statusMb("VmRSS"))
                                                 .arg(before)),
                                  5000);
    }

    // A slow list holds back the short lists' requests on the other connection: those before it
    // are shown as they arrive, those after it once it is in.
    void aSlowListHoldsBackOnlyTheListsAfterIt()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        ScriptedResponse slow;
        slow.body = invoiceListWithOneLine();
        // Longer than the 2,500 ms given to the first wait below, so the four lists before the
        // invoices have to be shown while this answer is still outstanding.
        slow.delayMs = 3000;
        server.script("GET", "/api/sales-invoices", slow);
        server.script("GET", "/api/books", 200, json(QJsonArray{Records::book("b1", "ألف").toMap()}));
        scriptEmptyLists(server, {"/api/sales-invoices", "/api/books"});

        const qsizetype start = server.requests().size();
        PublishingProvider store;
        // Attached after the constructor has begun the load, yet still in time: the lists are put
        // in place only when the event loop handles their answers.
        ListSignalLog lists(store);
        // The first four are categories, books, clients and suppliers, which come before the sales
        // invoices in the load's order.
        QTRY_COMPARE_WITH_TIMEOUT(lists.names, kLoadOrder.mid(0, 4), 2500);
        QCOMPARE(store.books().size(), 1);
        // The short lists after it are asked for while the sales invoices are awaited.
        QTRY_VERIFY_WITH_TIMEOUT(getPathsSince(server, start).contains("/api/house-treasury"), 2500);
        QVERIFY(getPathsSince(server, start).contains("/api/sales-returns"));
        // The requests for later lists have gone out by now, yet no further list has been put in
        // place. The order of showing holds even when a later answer is in before an earlier one.
        QCOMPARE(lists.names, kLoadOrder.mid(0, 4));
        QVERIFY(store.isLoading());
        waitLoaded(store);
        QCOMPARE(lists.names, kLoadOrder);
        QCOMPARE(store.salesInvoices().size(), 1);
        QCOMPARE(store.salesInvoices().first().items.size(), 1);
        // More than one connection carried the load.
        QSet<int> ports;
        // Each connection open at the same time has its own port on the client's side, so distinct
        // remote ports tell connections apart.
        for (const RecordedRequest &request : server.requests().mid(start))
            ports.insert(request.remotePort);
        QVERIFY2(ports.size() > 1, qPrintable(QString::number(ports.size())));
    }

    // A full load over lists already held, with one list failing: the lists before it are
    // replaced, it and those after it keep what they held, its failure alone is kept and
    // written to the debug console once, and loading ends.
    void fullLoadStopsAtTheFirstFailedList_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The name a failure is kept under, which is not the name of a signal: suppliers fail
        // under "clients" and sales invoices under "sales". An empty `error` in a row means that
        // its text is not compared, as for the answers that arrive with status 200 but cannot be
        // read.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("error");
        // Of books, clients, suppliers, sales invoices, quotations and house movements (in the
        // load's order), how many are replaced.
        QTest::addColumn<int>("replaced");

        QTest::newRow("categories: server error")
            << "/api/books/categories" << 500 << QByteArray("down") << "categories"
            << "تعذر تحميل التصنيفات" << 0;
        // Two of the six are replaced, books and clients. The suppliers keep their old record,
        // although the failure is filed under the name of the clients, whose own list has just
        // been replaced.
        QTest::newRow("suppliers: server error") << "/api/clients?isSupplier=true" << 503 << QByteArray() << "clients"
                                                 << "تعذر تحميل العملاء" << 2;
        QTest::newRow("sales invoices: server error") << "/api/sales-invoices" << 500 << QByteArray("down") << "sales"
                                                      << "تعذر تحميل فواتير المبيعات" << 3;
        // Here the request succeeds and the reading fails, because "items" holds a text. The sales
        // invoices before it are already replaced, so four of the six are new.
        QTest::newRow("quotations: lines that are not a list")
            << "/api/quotations" << 200 << json(QJsonArray{QJsonObject{{"id", "q9"}, {"items", "x"}}}) << "quotations"
            << QString() << 4;
        // The last list of the load fails, so the five inspected before it are new and only the
        // house movements are old.
        QTest::newRow("house movements, the last: not a movement")
            << "/api/house-treasury" << 200 << QByteArray("[{\"id\": 1}]") << "houseTransactions" << QString() << 5;
    }

    void fullLoadStopsAtTheFirstFailedList()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, list);
        QFETCH(QString, error);
        QFETCH(int, replaced);

        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Two rounds of records told apart by their ids ("1" then "2").
        const auto scriptRound = [&server](const QString &round, bool fail, const QString &failPath, int failStatus,
                                           const QByteArray &failBody) {
            // Only the routes whose records the test inspects get a body of their own; the others
            // fall back to an empty list. One record per list is enough to tell the rounds apart:
            // round "2" gives "b2", "c2", "s2", "i2", "q2" and "h2". With `fail` set, one path
            // gets the failing answer in place of its list.
            QMap<QString, QByteArray> bodies{
                {"/api/books", json(QJsonArray{Records::book("b" + round, "ألف").toMap()})},
                {"/api/clients?isSupplier=false", json(QJsonArray{Records::client("c" + round, "عميل").toMap()})},
                {"/api/clients?isSupplier=true", json(QJsonArray{Records::client("s" + round, "مورد", true).toMap()})},
                {"/api/quotations", json(QJsonArray{QJsonObject{{"id", "q" + round}, {"items", QJsonArray{}}}})},
            };
            QJsonObject invoice = Records::salesInvoice().toMap();
            invoice["id"] = "i" + round;
            invoice["items"] = QJsonArray{};
            bodies["/api/sales-invoices"] = json(QJsonArray{invoice});
            HouseTransaction movement = Records::houseTransaction();
            movement.id = "h" + round;
            bodies["/api/house-treasury"] = json(QJsonArray{movement.toMap()});
            for (const QString &p : kInitPaths) {
                if (fail && p == failPath)
                    server.script("GET", p, failStatus, failBody);
                else
                    server.script("GET", p, 200, bodies.value(p, "[]"));
            }
        };
        // The last answer of a route repeats: all three rounds are queued at once.
        scriptRound("1", false, {}, 0, {});
        // This round is for the first init(), the one that fails. The round before it serves the
        // load begun by the constructor, the one after it the last init().
        scriptRound("2", true, path, status, body);
        scriptRound("3", false, {}, 0, {});
        PublishingProvider store;
        waitLoaded(store);
        QVERIFY(!store.hasLoadError());
        QStringList logged;
        // Qt takes a plain function pointer as message handler, so the lambda cannot capture
        // `logged`. The static pointer passes the list on to it.
        static QStringList *sink = nullptr;
        sink = &logged;
        // Collects the messages of the failing load instead of printing them. The old handler is
        // put back straight after the load and before the checks, since a failed check returns
        // from the function and would leave this handler installed with a pointer to a list that
        // is gone.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &message) {
                if (message.startsWith("Error initializing PublishingProvider: ")) sink->append(message);
            });
        QSignalSpy spy(&store, &PublishingProvider::changed);
        await(store.init());
        qInstallMessageHandler(previous);

        QVERIFY(!store.isLoading());
        // value(0) gives a default record for an empty list, so a list that was lost shows up as a
        // wrong id and not as an access out of range.
        const QStringList ids{store.books().value(0).id,      store.clients().value(0).id,
                              store.suppliers().value(0).id,  store.salesInvoices().value(0).id,
                              store.quotations().value(0).id, store.houseTransactions().value(0).id};
        const QStringList prefixes{"b", "c", "s", "i", "q", "h"};
        // With `replaced` at 3 the expected ids are b2, c2 and s2, then i1, q1 and h1.
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(ids.at(i), prefixes.at(i) + (i < replaced ? "2" : "1"));
        QCOMPARE(logged.size(), 1);
        // 39 is the length of "Error initializing PublishingProvider: ", so the rest of the
        // message has to be the kept text.
        QCOMPARE(logged.first().mid(39), store.lastLoadError());
        if (!error.isEmpty()) QCOMPARE(store.lastLoadError(), error);
        QVERIFY(!store.loadErrorOf(list).isEmpty());
        // Only the failed list's failure is kept: the lists after it were not loaded.
        QCOMPARE(store.loadErrorOf(list), store.lastLoadError());
        for (const char *other : {"categories", "books", "clients", "sales", "returns", "quotations", "packingLists",
                                  "purchaseInvoices", "purchaseReturns", "clientTransactions", "houseTransactions"})
            if (other != list) QVERIFY2(store.loadErrorOf(other).isEmpty(), other);

        // A load that gets through (with answers held from the round before where those lists
        // were not asked for) replaces every list and clears the failure.
        await(store.init());
        QVERIFY(!store.hasLoadError());
        QCOMPARE(store.quotations().size(), 1);
        // Not compared with "q3": if the failed load ended before the quotations were asked for,
        // their answer of round 2 is still first in the queue and this load gets "q2". Either way
        // the record of round 1 is gone.
        QVERIFY(store.quotations().value(0).id != QStringLiteral("q1"));
        QVERIFY(store.houseTransactions().value(0).id != QStringLiteral("h1"));
    }

    // The load ends at the first list's failure when the others have not been asked for yet.
    void aFailureEarlyLeavesTheLaterListsUnasked()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        ScriptedResponse slow;
        slow.body = "[]";
        slow.delayMs = 1000;
        // The sales invoices are fifth in the order and answer only after a second, while the
        // categories, first in the order, fail at once.
        server.script("GET", "/api/sales-invoices", slow);
        server.script("GET", "/api/books/categories", 500, "down");
        scriptEmptyLists(server, {"/api/sales-invoices", "/api/books/categories"});
        const qsizetype start = server.requests().size();
        // Announced before the store is created, because the load that writes this message begins
        // in the constructor.
        QTest::ignoreMessage(QtDebugMsg, "Error initializing PublishingProvider: تعذر تحميل التصنيفات");
        PublishingProvider store;
        waitLoaded(store);
        const QStringList asked = getPathsSince(server, start);
        // A bound and not an exact number, because a few requests may already be on their way when
        // the failure comes in. The house movements are last in the order and would be asked for
        // only if the load had gone on past the failure.
        QVERIFY2(asked.size() < 6, qPrintable(asked.join(", ")));
        QVERIFY(!asked.contains("/api/house-treasury"));
        QCOMPARE(store.lastLoadError(), QStringLiteral("تعذر تحميل التصنيفات"));
    }

    void unreachableServerEndsLoadWithKeptFailure()
    {
        TestSupport::ClientSandbox sandbox;
        sandbox.connect(TestSupport::unreachableApiBase());
        // Each such call covers one message, so the second load further down announces its own.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error initializing PublishingProvider: "));
        PublishingProvider store;
        waitLoaded(store);
        QVERIFY(store.categories().isEmpty());
        QVERIFY(store.books().isEmpty());
        QVERIFY(store.hasLoadError());
        QVERIFY(!store.lastLoadError().startsWith("Exception: ")); // the transport's own text
        QVERIFY(!store.loadErrorOf("categories").isEmpty());

        // The first list's failure is kept and written once.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error initializing PublishingProvider: "));
        QSignalSpy spy(&store, &PublishingProvider::changed);
        await(store.init());
        // Start, the kept failure, end.
        QCOMPARE(spy.count(), 3);
    }

    void failedSingleReloadKeepsListAndFailureUntilItLoads()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Three answers for three reads of the books: the full load gets one book, the first
        // fetchBooks() the failure, and the second an empty list.
        server.script("GET", "/api/books", 200, json(QJsonArray{Records::book("b1", "ألف").toMap()}));
        server.script("GET", "/api/books", 500, "");
        server.script("GET", "/api/books", 200, "[]");
        scriptEmptyLists(server, {"/api/books"});
        PublishingProvider store;
        waitLoaded(store);

        QSignalSpy spy(&store, &PublishingProvider::changed);
        // A list reloaded by itself throws to its caller, unlike init(), which ends without an
        // exception. It also keeps the failure in the store and notifies once for it.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(store.fetchBooks()));
        QCOMPARE(store.books().size(), 1);
        QCOMPARE(store.lastLoadError(), QStringLiteral("تعذر تحميل الكتب"));
        QCOMPARE(spy.count(), 1);

        // Another list loading does not clear the books' failure; the books loading does.
        await(store.fetchCategories());
        QVERIFY(store.hasLoadError());
        await(store.fetchBooks());
        QVERIFY(!store.hasLoadError());
        // An empty answer that loads does replace the list; only a failed read leaves the old
        // books in place.
        QVERIFY(store.books().isEmpty());
    }

    void quotationsAndPackingListsAreBuiltWithTheirLines()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // The lower-case keys "bookid" and "quotationnumber" fill the fields bookId and number.
        // The second quotation sends null for its lines, which reads as having none, whereas a
        // text in that place is an error.
        const QJsonObject line{{"id", "ql1"}, {"bookid", "b1"}, {"bookname", "ألف"}, {"quantity", 2}, {"price", 12.5}};
        server.script("GET", "/api/quotations", 200,
                      json(QJsonArray{QJsonObject{{"id", "q1"}, {"quotationnumber", 4}, {"items", QJsonArray{line}}},
                                      QJsonObject{{"id", "q2"}, {"items", QJsonValue::Null}}}));
        server.script("GET", "/api/packing-lists", 200,
                      json(QJsonArray{
                          QJsonObject{{"id", "p1"},
                                      {"packingNumber", 3},
                                      {"items", QJsonArray{QJsonObject{{"id", "pl1"}, {"parcelNumber", "2"}}}}}}));
        // Stays in the queue behind the good answer, which the full load uses, and is served to
        // the fetch at the end.
        server.script("GET", "/api/quotations", 200, json(QJsonArray{QJsonObject{{"id", "q3"}, {"items", "x"}}}));
        scriptEmptyLists(server, {"/api/quotations", "/api/packing-lists"});
        PublishingProvider store;
        waitLoaded(store);
        QCOMPARE(store.quotations().size(), 2);
        QCOMPARE(store.quotations().at(0).number, 4);
        QCOMPARE(store.quotations().at(0).items.size(), 1);
        QCOMPARE(store.quotations().at(0).items.at(0).bookId, QStringLiteral("b1"));
        QVERIFY(store.quotations().at(1).items.isEmpty());
        QCOMPARE(store.packingLists().size(), 1);
        QCOMPARE(store.packingLists().at(0).items.at(0).parcelNumber, QStringLiteral("2"));

        // "items" that is not a list fails the reload and keeps the old list.
        QVERIFY_THROWS_EXCEPTION(FormatException, await(store.fetchQuotations()));
        QCOMPARE(store.quotations().size(), 2);
        QVERIFY(store.hasLoadError());
    }

    void writesReloadWhatTheyChanged_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected");
        // Counts `changed`, while `lists` names the per-list signals. The two differ where lists
        // share a notification, as clients and suppliers do (1 for 2 lists), or where the store
        // adds one, as after deleting a house movement (3 for 2 lists). `expected` is compared in
        // order: the write first, then its reloads.
        QTest::addColumn<int>("notifications");
        QTest::addColumn<QStringList>("lists");
        // A saved sale changes the stock as well, so the books are read again after the invoices:
        // two reloads, two notifications.
        QTest::newRow("sales invoice") << "invoice"
                                       << QStringList{"POST /api/sales-invoices", "GET /api/sales-invoices",
                                                      "GET /api/books"}
                                       << 2 << QStringList{"salesInvoices", "books"};
        QTest::newRow("delete sales invoice")
            << "deleteInvoice"
            << QStringList{"DELETE /api/sales-invoices/inv1", "GET /api/sales-invoices", "GET /api/books"} << 2
            << QStringList{"salesInvoices", "books"};
        // Only the quotations are read again; the books are not, in contrast to the sales invoice
        // above.
        QTest::newRow("quotation") << "quotation" << QStringList{"POST /api/quotations", "GET /api/quotations"} << 1
                                   << QStringList{"quotations"};
        QTest::newRow("packing list") << "packing" << QStringList{"POST /api/packing-lists", "GET /api/packing-lists"}
                                      << 1 << QStringList{"packingLists"};
        QTest::newRow("delete purchase return")
            << "deletePurchaseReturn"
            << QStringList{"DELETE /api/purchase-returns/r1", "GET /api/purchase-returns", "GET /api/books"} << 2
            << QStringList{"purchaseReturns", "books"};
        QTest::newRow("category") << "category"
                                  << QStringList{"POST /api/books/categories", "GET /api/books/categories"} << 1
                                  << QStringList{"categories"};
        // The delete is given an id and nothing that says whether it belongs to a client or a
        // supplier, and both lists are read again.
        QTest::newRow("delete client") << "deleteClient"
                                       << QStringList{"DELETE /api/clients/c1", "GET /api/clients?isSupplier=false",
                                                      "GET /api/clients?isSupplier=true"}
                                       << 1 << QStringList{"clients", "suppliers"};
        QTest::newRow("house movement delete")
            << "deleteHouse"
            << QStringList{"DELETE /api/house-treasury/h1", "GET /api/house-treasury", "GET /api/client-transactions"}
            << 3 << QStringList{"houseTransactions", "clientTransactions"};
        QTest::newRow("bank withdrawal delete") << "deleteBank"
                                                << QStringList{"DELETE /api/house-treasury/bank-transactions/k1",
                                                               "GET /api/journal-entries/account-statement/acc_bank"}
                                                << 1 << QStringList{"bankTransactions"};
    }

    void writesReloadWhatTheyChanged()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QFETCH(int, notifications);
        QFETCH(QStringList, lists);
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        // The bank statement is not part of the full load, so scriptEmptyLists does not cover it.
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200, "[]");
        for (const QString &path :
             QStringList{"/api/sales-invoices", "/api/quotations", "/api/packing-lists", "/api/books/categories"})
            server.script("POST", path, 201, "{}");
        // Answers the routes that have no script of their own, which here are those of the DELETE
        // requests.
        server.setFallback({200, "{}"});
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        ListSignalLog listLog(store);
        if (operation == "invoice") {
            await(store.addPublishingInvoice(invoiceWithOneLine()));
        } else if (operation == "deleteInvoice") {
            await(store.deletePublishingInvoice("inv1"));
        } else if (operation == "quotation") {
            PublishingQuotation q;
            q.id = "q1";
            await(store.addPublishingQuotation(q));
        } else if (operation == "packing") {
            PackingList p;
            p.id = "p1";
            await(store.addPackingList(p));
        } else if (operation == "deletePurchaseReturn") {
            await(store.deletePurchaseReturn("r1"));
        } else if (operation == "category") {
            await(store.addCategory("روايات"));
        } else if (operation == "deleteClient") {
            await(store.deletePublishingClient("c1"));
        } else if (operation == "deleteHouse") {
            await(store.deleteHouseTransaction("h1"));
        } else if (operation == "deleteBank") {
            await(store.deleteBankDirectTransaction("k1"));
        }
        QCOMPARE(TestSupport::requestsSince(server, mark), expected);
        // One per reload (clients and suppliers together); the house movement delete once more.
        QCOMPARE(spy.count(), notifications);
        QCOMPARE(listLog.names, lists);
    }

    // A write whose store goes while its answer is on its way (a sign-out, the program
    // closing) reloads nothing, and touches nothing of the store once the answer comes.
    void aWriteOutlivingItsStoreReloadsNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("request");
        QTest::newRow("sales invoice") << "invoice"
                                       << "POST /api/sales-invoices";
        QTest::newRow("book delete") << "deleteBook"
                                     << "DELETE /api/books/b1";
        QTest::newRow("client delete") << "deleteClient"
                                       << "DELETE /api/clients/c1";
        QTest::newRow("bank withdrawal delete") << "deleteBank"
                                                << "DELETE /api/house-treasury/bank-transactions/k1";
    }

    void aWriteOutlivingItsStoreReloadsNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, request);
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        ScriptedResponse late;
        late.status = request.startsWith("POST") ? 201 : 200;
        late.body = "{}";
        late.delayMs = 300;
        // The row's text holds the method and the path with a space between them: section 0 is the
        // method, and everything from section 1 on is the path. The delay leaves time to destroy
        // the store before the answer comes.
        server.script(request.section(' ', 0, 0), request.section(' ', 1), late);
        // A reload of a route without a script would be answered here and recorded like the
        // others, so it would show in the comparison at the end.
        server.setFallback({200, "[]"});
        auto store = std::make_unique<PublishingProvider>();
        waitLoaded(*store);
        const qsizetype mark = server.requests().size();

        // The write's coroutine is held here, past its store.
        std::shared_ptr<void> writing;
        // The tasks of these writes can differ in type. A shared_ptr<void> made from the moved
        // task can hold any of them and still destroys it as the type it is. Without a holder the
        // task object would be gone at the end of the statement that started it.
        auto hold = [&writing](auto task) { writing = std::make_shared<decltype(task)>(std::move(task)); };
        if (operation == "invoice")
            hold(store->addPublishingInvoice(invoiceWithOneLine()));
        else if (operation == "deleteBook")
            hold(store->deletePublishingBook("b1"));
        else if (operation == "deleteClient")
            hold(store->deletePublishingClient("c1"));
        else if (operation == "deleteBank")
            hold(store->deleteBankDirectTransaction("k1"));
        // Waits until the write has reached the server, and only then is the store destroyed. With
        // an earlier reset the request might not have gone out, and the test would not show what a
        // late answer does.
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::requestsSince(server, mark), QStringList{request}, 5000);
        store.reset();
        // The answer comes 300 ms after the request; a reload would follow it at once.
        QTest::qWait(1500);
        QCOMPARE(TestSupport::requestsSince(server, mark), QStringList{request});
    }

    void writeStandsWhenOnlyItsReloadFails()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // The full load takes this empty list and the reload after the write takes the 500 behind
        // it. The POST is answered with 201, so the invoice is saved and only the reading back
        // fails.
        server.script("GET", "/api/sales-invoices", 200, "[]");
        server.script("GET", "/api/sales-invoices", 500, "");
        scriptEmptyLists(server, {"/api/sales-invoices"});
        server.script("POST", "/api/sales-invoices", 201, "{}");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        ListSignalLog lists(store);
        await(store.addPublishingInvoice(invoiceWithOneLine())); // does not throw
        // The failure is kept in the store and not thrown. An exception would tell the caller that
        // the save had failed, although the server has accepted the invoice.
        QCOMPARE(store.lastLoadError(), QStringLiteral("تعذر تحميل فواتير المبيعات"));
        // The books are still reloaded, so the stock is current.
        QCOMPARE(TestSupport::requestsSince(server, mark),
                 (QStringList{"POST /api/sales-invoices", "GET /api/sales-invoices", "GET /api/books"}));
        QCOMPARE(spy.count(), 2); // the kept failure, the books
        QCOMPARE(lists.names, QStringList{"books"}); // the invoices were not replaced
    }

    void refusedWriteReachesCallerAndReloadsNothing()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        server.script("POST", "/api/sales-invoices", 400, "bad");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        try {
            await(store.addPublishingInvoice(invoiceWithOneLine()));
            QFAIL("the refused save must fail");
        } catch (const ApiException &e) {
            // The caller gets the store's general text for this write and not the server's "bad".
            QCOMPARE(e.displayText(), QStringLiteral("Exception: Failed to save sales invoice"));
        }
        QCOMPARE(TestSupport::requestsSince(server, mark), QStringList{"POST /api/sales-invoices"});
        QCOMPARE(spy.count(), 0);
        // The kept failures belong to lists that did not load; a refused write leaves none behind.
        QVERIFY(!store.hasLoadError());
    }

    void partyImportSendsInRowOrderAndReportsAFailurePartWay()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        PublishingProvider store;
        waitLoaded(store);
        server.script("POST", "/api/clients", 201, "{}");
        server.script("POST", "/api/clients", 201, "{}");
        // The third answer fails, and no fourth one is queued: the import sends its rows one after
        // the other and stops at the first failure, so the row after it is not sent.
        server.script("POST", "/api/clients", 500, "down");
        server.script("GET", "/api/clients?isSupplier=false", 200, "[]");
        server.script("GET", "/api/clients?isSupplier=true", 200, "[]");
        const qsizetype mark = server.requests().size();
        QList<QVariantMap> rows;
        for (const QString &name : QStringList{"أ", "ب", "ج", "د"})
            rows << QVariantMap{{"companyName", name}};

        // The second argument makes the rows suppliers, which is sent as the number 1. The row
        // that failed is the third, at index 2, and the report calls it row 4, the index plus 2.
        const PartyImportResult answer = await(store.bulkAddClients(rows, true));
        // Two were created before the third failed; they stay, the lists show them, and the
        // report names the row that failed and why.
        QCOMPARE(answer.errors, QStringList{QStringLiteral("الصف 4: تعذر إضافة العميل")});
        QCOMPARE(answer.saved, 2);
        QCOMPARE(answer.total, 4);
        const QStringList sent = TestSupport::requestsSince(server, mark);
        QCOMPARE(sent.filter(QStringLiteral("POST ")).size(), 3);
        QVERIFY(getPathsSince(server, mark).contains(QStringLiteral("/api/clients?isSupplier=true")));
        QVERIFY(!store.isLoading());
        const QList<RecordedRequest> requests = server.requests();
        QVERIFY(requests.at(mark).body.contains("\"isSupplier\":1"));
    }

    void deleteAllBooksReportsTheBooksItCouldNotDelete()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/books", 200, "[]"); // the full load
        // Together with the answers after it, this serves the three calls below. The first call
        // reads three books and afterwards finds "b2" left; the second reads "b2" and afterwards
        // an empty list; the third fails at its first read.
        server.script("GET", "/api/books", 200,
                      json(QJsonArray{Records::book("b1", "ألف").toMap(), Records::book("b2", "باء").toMap(),
                                      Records::book("b3", "جيم").toMap()}));
        server.script("GET", "/api/books", 200, json(QJsonArray{Records::book("b2", "باء").toMap()}));
        server.script("GET", "/api/books", 200, json(QJsonArray{Records::book("b2", "باء").toMap()}));
        server.script("GET", "/api/books", 200, "[]");
        server.script("GET", "/api/books", 500, "");
        server.script("DELETE", "/api/books/b1", 200, "{}");
        // "b2" is refused once and accepted the next time, which lets the second call delete what
        // the first had to leave.
        server.script("DELETE", "/api/books/b2", 409, "in use");
        server.script("DELETE", "/api/books/b2", 200, "{}");
        server.script("DELETE", "/api/books/b3", 200, "{}");
        scriptEmptyLists(server, {"/api/books"});
        PublishingProvider store;
        waitLoaded(store);
        qsizetype mark = server.requests().size();

        QTest::ignoreMessage(QtDebugMsg, "Error deleting book b2: تعذر حذف الكتاب");
        const DeleteAllBooksResult result = await(store.deleteAllBooks());
        QCOMPARE(result.total, 3);
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.firstError, QStringLiteral("تعذر حذف الكتاب"));
        // The refusal of "b2" does not end the run: "b3" is still deleted, and the list is read
        // again at the end. The error reported above is the client's own text and not the server's
        // "in use".
        QCOMPARE(TestSupport::requestsSince(server, mark),
                 (QStringList{"GET /api/books", "DELETE /api/books/b1", "DELETE /api/books/b2", "DELETE /api/books/b3",
                              "GET /api/books"}));
        QCOMPARE(store.books().size(), 1);

        // All deleted: nothing to report.
        const DeleteAllBooksResult second = await(store.deleteAllBooks());
        QCOMPARE(second.failed, 0);
        QVERIFY(second.firstError.isEmpty());

        QVERIFY(store.books().isEmpty());
        // The first read failing reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(store.deleteAllBooks()));
    }

    void refusedBookIsNotSent()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/books", 200, json(QJsonArray{Records::book("b1", "ألف").toMap()}));
        scriptEmptyLists(server, {"/api/books"});
        server.script("POST", "/api/books", 201, "{}");
        server.script("PUT", "/api/books/b1", 200, "{}");
        PublishingProvider store;
        waitLoaded(store);
        qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        // The name has a leading space that the stored one lacks and is refused all the same,
        // while the message quotes it with its space. A refusal comes back as a value, not as an
        // exception; an empty optional means that the book was saved.
        const auto refused = await(store.addPublishingBook(Records::book("b9", " ألف")));
        QCOMPARE(refused.value_or(QString()), QStringLiteral("اسم الكتاب \" ألف\" موجود بالفعل في المخزن"));
        QCOMPARE(server.requests().size(), mark);
        QCOMPARE(spy.count(), 0);

        QVERIFY(!await(store.addPublishingBook(Records::book("b9", "باء"))).has_value());
        QCOMPARE(TestSupport::requestsSince(server, mark), (QStringList{"POST /api/books", "GET /api/books"}));
        // Update of the book itself under its own name is accepted.
        mark = server.requests().size();
        QVERIFY(!await(store.updatePublishingBook(Records::book("b1", "ألف"))).has_value());
        QCOMPARE(TestSupport::requestsSince(server, mark), (QStringList{"PUT /api/books/b1", "GET /api/books"}));
    }

    void addClientSendsNewRecordOrRefuses()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        server.script("GET", "/api/clients?isSupplier=false", 200,
                      json(QJsonArray{Records::client("c1", "Nile House", false).toMap()}));
        scriptEmptyLists(server, {"/api/clients?isSupplier=false"});
        server.script("POST", "/api/clients", 201, "{}");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        // Differs from the stored name only in the case of its letters, and is refused before
        // anything is sent.
        const auto refused = await(store.addPublishingClient({.companyName = "nile house"}));
        QVERIFY(refused.has_value());
        QCOMPARE(server.requests().size(), mark);

        const auto added = await(store.addPublishingClient({.companyName = "Paper Co",
                                                            .managerName = "M",
                                                            .mobile1 = "010",
                                                            .isWhatsApp1 = true,
                                                            .isSupplier = true}));
        QVERIFY(!added.has_value());
        const RecordedRequest post = server.requests().at(mark);
        QCOMPARE(post.method, QStringLiteral("POST"));
        const QJsonObject body = QJsonDocument::fromJson(post.body).object();
        QCOMPARE(body.value("companyName").toString(), QStringLiteral("Paper Co"));
        // The flags of a client travel as the numbers 1 or 0, where a bank movement sends its flag
        // as a JSON boolean.
        QCOMPARE(body.value("isSupplier").toInt(), 1);
        QCOMPARE(body.value("isWhatsApp1").toInt(), 1);
        // The caller gave no id, so the store made one. A text that is not a UUID would parse to
        // the null one and fail here; the version check asks for a random UUID.
        QVERIFY(!QUuid::fromString(body.value("id").toString()).isNull());
        QCOMPARE(QUuid::fromString(body.value("id").toString()).version(), QUuid::Random);
    }

    void bankRowsAreReadStrictlyAndBalanced()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        // The four rows come to 100, -30, 5 - 5 = 0 and 0, a balance of 70. A debit or credit that
        // is missing or null counts as 0.
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200,
                      json(QJsonArray{QJsonObject{{"debit", 100}, {"referenceid", "bank_1"}},
                                      QJsonObject{{"credit", 30}}, QJsonObject{{"debit", 5}, {"credit", 5}},
                                      QJsonObject{{"debit", QJsonValue::Null}, {"memo", "x"}}}));
        // The first of these rows could be read by itself; the second sends its debit as text. The
        // public sales register accepts a number inside a text, but the bank rows do not.
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200,
                      json(QJsonArray{QJsonObject{{"debit", 1}}, QJsonObject{{"debit", "100"}}}));
        PublishingProvider store;
        waitLoaded(store);
        // The full load does not fetch the bank rows, so the balance is 0 until they are asked
        // for.
        QCOMPARE(store.bankBalance(), 0.0);

        await(store.fetchBankTransactions());
        QCOMPARE(store.bankTransactions().size(), 4);
        QCOMPARE(store.bankTransactions().at(0).referenceId, QStringLiteral("bank_1"));
        QCOMPARE(store.bankTransactions().at(3).memo, QStringLiteral("x"));
        QCOMPARE(store.bankBalance(), 70.0);

        // A debit that is not a number fails the whole reload: the rows and the balance
        // stay as they were, and the failure is kept.
        QSignalSpy rowsChanged(&store, &PublishingProvider::bankTransactionsChanged);
        QVERIFY_THROWS_EXCEPTION(FormatException, await(store.fetchBankTransactions()));
        QCOMPARE(rowsChanged.count(), 0);
        QCOMPARE(store.bankTransactions().size(), 4);
        QCOMPARE(store.bankBalance(), 70.0);
        QVERIFY(store.hasLoadError());
    }

    void bankDepositIsSentWithItsOwnIdentifierAndJsonFlag()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        server.script("POST", "/api/house-treasury/bank-transactions", 201, "{}");
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200, "[]");
        server.script("PUT", "/api/house-treasury/bank-transactions/bank_x", 200, "{}");
        PublishingProvider store;
        waitLoaded(store);
        qsizetype mark = server.requests().size();

        await(store.addBankDirectTransaction({.accountIdentity = "client",
                                              .amount = 250.5,
                                              .clientId = "c1",
                                              .date = "2024-05-01 09:30",
                                              .isRevenue = true,
                                              .statement = "إيداع"}));
        QCOMPARE(TestSupport::requestsSince(server, mark),
                 (QStringList{"POST /api/house-treasury/bank-transactions",
                              "GET /api/journal-entries/account-statement/acc_bank"}));
        const QJsonObject body = QJsonDocument::fromJson(server.requests().at(mark).body).object();
        // The caller passes no id for a new movement; the store makes one that starts with
        // "bank_".
        QVERIFY(body.value("id").toString().startsWith("bank_"));
        QVERIFY(body.value("isRevenue").isBool());
        QCOMPARE(body.value("isRevenue").toBool(), true);
        // A description that was not given is sent as an empty text, while an account that was not
        // given is sent as null.
        QVERIFY(body.value("description").isString());
        QCOMPARE(body.value("description").toString(), QString());
        QCOMPARE(body.value("amount").toDouble(), 250.5);
        QCOMPARE(body.value("clientId").toString(), QStringLiteral("c1"));
        // A missing key gives an undefined value, for which isNull() is false. The check therefore
        // passes only when the key is sent with null in it.
        QVERIFY(body.value("accountId").isNull());
        QCOMPARE(body.value("accountIdentity").toString(), QStringLiteral("client"));
        QCOMPARE(body.value("statement").toString(), QStringLiteral("إيداع"));
        QCOMPARE(body.value("date").toString(), QStringLiteral("2024-05-01 09:30"));

        mark = server.requests().size();
        await(store.updateBankDirectTransaction("bank_x", {.accountId = "acc_exp",
                                                           .accountIdentity = "expense",
                                                           .amount = 10,
                                                           .isRevenue = false}));
        const QJsonObject update = QJsonDocument::fromJson(server.requests().at(mark).body).object();
        // The id goes into the body as well as into the path.
        QCOMPARE(update.value("id").toString(), QStringLiteral("bank_x"));
        // The default of true makes a missing key fail this check, as false has to come from the
        // request itself.
        QCOMPARE(update.value("isRevenue").toBool(true), false);
        QCOMPARE(update.value("accountId").toString(), QStringLiteral("acc_exp"));
        QVERIFY(update.value("clientId").isNull());
    }

    void bulkPriceChangeSendsScopeWithNulls()
    {
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        scriptEmptyLists(server);
        server.script("PUT", "/api/books/bulk-update-prices", 200, "{}");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        // Only the author narrows the change. The category, the year and the publisher are sent as
        // null and not left out, as the last three checks require, and the books are read again to
        // show the new prices.
        await(store.bulkUpdatePublishingBookPrices(
            {.method = "percentage", .amount = 10, .type = "increase", .author = "مؤلف"}));
        QCOMPARE(TestSupport::requestsSince(server, mark),
                 (QStringList{"PUT /api/books/bulk-update-prices", "GET /api/books"}));
        const QJsonObject body = QJsonDocument::fromJson(server.requests().at(mark).body).object();
        QCOMPARE(body.value("method").toString(), QStringLiteral("percentage"));
        QCOMPARE(body.value("amount").toDouble(), 10.0);
        QCOMPARE(body.value("type").toString(), QStringLiteral("increase"));
        QCOMPARE(body.value("author").toString(), QStringLiteral("مؤلف"));
        QVERIFY(body.value("categoryId").isNull());
        QVERIFY(body.value("year").isNull());
        QVERIFY(body.value("publisher").isNull());
    }
};

PUBLISHING_TEST(PublishingProviderTest)
#include "publishing_provider_test.moc"
