// The shared business store over HTTP against the scripted server: load order and its
// stop at the first failure, the kept load failure, the reloads after each write (a write
// stands when only its reload failed), deleteAllBooks' report, the rule checks and the bank
// balance.
#include "providers/publishing_provider.h"
#include "models/app_exception.h"
#include "store_test_env.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace TestSupport;
using StoreTest::json;

namespace {
const QStringList kInitPaths{
    "/api/books/categories",     "/api/books",           "/api/clients?isSupplier=false",
    "/api/clients?isSupplier=true", "/api/sales-invoices", "/api/sales-returns",
    "/api/quotations",           "/api/packing-lists",   "/api/purchase-invoices",
    "/api/purchase-returns",     "/api/client-transactions", "/api/house-treasury",
};

QJsonObject bookMap(const QString &id, const QString &name, const QString &isbn = QString())
{
    return {{"id", id}, {"bookName", name}, {"authorName", "مؤلف"}, {"price", 50.0},
            {"categoryId", "cat1"}, {"isbn", isbn}, {"quantity", 3}};
}

QJsonObject clientMap(const QString &id, const QString &name, bool supplier)
{
    return {{"id", id}, {"companyName", name}, {"isSupplier", supplier ? 1 : 0}};
}

// Every list of the full load that the test scripts no answers of its own for answers an
// empty array. (The server answers each route's queue in order, so a test queues all the
// answers of a route before the store asks.)
void scriptEmptyLists(ScriptedServer &server, const QStringList &scriptedByTest = {})
{
    for (const QString &path : kInitPaths)
        if (!scriptedByTest.contains(path)) server.script("GET", path, 200, "[]");
}

QStringList getPathsSince(const ScriptedServer &server, qsizetype mark)
{
    QStringList paths;
    for (const QString &line : StoreTest::requestsSince(server, mark))
        if (line.startsWith("GET ")) paths << line.mid(4);
    return paths;
}

void waitLoaded(const PublishingProvider &store)
{
    QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 10000);
}

PublishingBook book(const QString &id, const QString &name, const QString &isbn = QString())
{
    PublishingBook b;
    b.id = id;
    b.bookName = name;
    b.authorName = QStringLiteral("مؤلف");
    b.price = 50;
    b.categoryId = QStringLiteral("cat1");
    b.isbn = isbn;
    return b;
}

PublishingSalesInvoice invoice()
{
    PublishingSalesInvoice inv;
    inv.id = QStringLiteral("inv1");
    inv.invoiceNumber = 7;
    inv.date = QStringLiteral("2024-05-01 10:00");
    PublishingSaleItem line;
    line.id = QStringLiteral("l1");
    line.bookId = QStringLiteral("b1");
    line.bookName = QStringLiteral("كتاب");
    line.quantity = 2;
    line.price = 50;
    line.total = 100;
    inv.items = {line};
    return inv;
}
} // namespace

class PublishingProviderTest : public QObject
{
    Q_OBJECT
    // One loaded store for the rule-check tables; the checks only read its lists.
    std::unique_ptr<PublishingProvider> m_checked;

private slots:
    void initTestCase()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        // Books: "Alpha Book" (isbn "978-1"), "Beta" (isbn "-"), "Gamma" (no isbn), "Delta".
        server.script("GET", "/api/books", 200,
                      json(QJsonArray{bookMap("b1", "Alpha Book", "978-1"), bookMap("b2", "Beta", "-"),
                                      bookMap("b3", "Gamma"), bookMap("b4", "Delta", "978-x")}));
        // Clients: "Nile House" (c1), "دار النيل" (c2). Suppliers: "Paper Co" (s1).
        server.script("GET", "/api/clients?isSupplier=false", 200,
                      json(QJsonArray{clientMap("c1", "Nile House", false), clientMap("c2", "دار النيل", false)}));
        server.script("GET", "/api/clients?isSupplier=true", 200, json(QJsonArray{clientMap("s1", "Paper Co", true)}));
        scriptEmptyLists(server, {"/api/books", "/api/clients?isSupplier=false", "/api/clients?isSupplier=true"});
        m_checked = std::make_unique<PublishingProvider>();
        waitLoaded(*m_checked);
        QCOMPARE(m_checked->books().size(), 4);
        QCOMPARE(m_checked->clients().size(), 2);
        QCOMPARE(m_checked->suppliers().size(), 1);
    }

    void cleanupTestCase() { m_checked.reset(); }

    void fullLoadRequestsListsInOrderAndNotifiesPerList()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/books", 200, json(QJsonArray{bookMap("b1", "ألف")}));
        scriptEmptyLists(server, {"/api/books"});

        const qsizetype start = server.requests().size();
        PublishingProvider store;
        QVERIFY(store.isLoading());
        waitLoaded(store);
        QCOMPARE(getPathsSince(server, start), kInitPaths);
        QCOMPARE(store.books().size(), 1);
        QVERIFY(!store.hasLoadError());
        QVERIFY(store.lastLoadError().isEmpty());

        // Start, one per list (clients and suppliers together), end.
        const qsizetype mark = server.requests().size();
        QSignalSpy spy(&store, &PublishingProvider::changed);
        await(store.init());
        QCOMPARE(spy.count(), 13);
        QCOMPARE(getPathsSince(server, mark), kInitPaths);
        QVERIFY(!store.isLoading());
    }

    void fullLoadStopsAtFirstFailureAndKeepsIt()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/books", 200, json(QJsonArray{bookMap("b1", "ألف")}));
        server.script("GET", "/api/clients?isSupplier=true", 200, json(QJsonArray{clientMap("s1", "مورد", true)}));
        server.script("GET", "/api/sales-invoices", 500, "down");
        server.script("GET", "/api/sales-invoices", 200, "[]");
        scriptEmptyLists(server, {"/api/books", "/api/clients?isSupplier=true", "/api/sales-invoices"});
        const qsizetype start = server.requests().size();

        QTest::ignoreMessage(QtDebugMsg,
                             "Error initializing PublishingProvider: Exception: Failed to load sales invoices");
        PublishingProvider store;
        waitLoaded(store);
        QCOMPARE(getPathsSince(server, start), kInitPaths.mid(0, 5));
        QCOMPARE(store.books().size(), 1);
        QCOMPARE(store.suppliers().size(), 1);
        QVERIFY(store.salesInvoices().isEmpty());
        QVERIFY(store.houseTransactions().isEmpty());
        QVERIFY(store.hasLoadError());
        QCOMPARE(store.lastLoadError(), QStringLiteral("Exception: Failed to load sales invoices"));

        // A retry that gets through clears the failure.
        QSignalSpy spy(&store, &PublishingProvider::changed);
        await(store.init());
        QVERIFY(!store.hasLoadError());
        QCOMPARE(spy.count(), 13);
    }

    void unreachableServerEndsLoadWithKeptFailure()
    {
        StoreTest::Environment env;
        StoreTest::Environment::pointAt(StoreTest::unreachableApiBase());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error initializing PublishingProvider: "));
        PublishingProvider store;
        waitLoaded(store);
        QVERIFY(store.categories().isEmpty());
        QVERIFY(store.books().isEmpty());
        QVERIFY(store.hasLoadError());
        QVERIFY(!store.lastLoadError().startsWith("Exception: "));  // the transport's own text

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error initializing PublishingProvider: "));
        QSignalSpy spy(&store, &PublishingProvider::changed);
        await(store.init());
        // Start, the kept failure, end.
        QCOMPARE(spy.count(), 3);
    }

    void failedSingleReloadKeepsListAndFailureUntilItLoads()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/books", 200, json(QJsonArray{bookMap("b1", "ألف")}));
        server.script("GET", "/api/books", 500, "");
        server.script("GET", "/api/books", 200, "[]");
        scriptEmptyLists(server, {"/api/books"});
        PublishingProvider store;
        waitLoaded(store);

        QSignalSpy spy(&store, &PublishingProvider::changed);
        QVERIFY_THROWS_EXCEPTION(ApiException, await(store.fetchBooks()));
        QCOMPARE(store.books().size(), 1);
        QCOMPARE(store.lastLoadError(), QStringLiteral("Exception: Failed to load books"));
        QCOMPARE(spy.count(), 1);

        // Another list loading does not clear the books' failure; the books loading does.
        await(store.fetchCategories());
        QVERIFY(store.hasLoadError());
        await(store.fetchBooks());
        QVERIFY(!store.hasLoadError());
        QVERIFY(store.books().isEmpty());
    }

    void quotationsAndPackingListsAreBuiltWithTheirLines()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        const QJsonObject line{{"id", "ql1"}, {"bookid", "b1"}, {"bookname", "ألف"}, {"quantity", 2}, {"price", 12.5}};
        server.script("GET", "/api/quotations", 200,
                      json(QJsonArray{QJsonObject{{"id", "q1"}, {"quotationnumber", 4}, {"items", QJsonArray{line}}},
                                      QJsonObject{{"id", "q2"}, {"items", QJsonValue::Null}}}));
        server.script("GET", "/api/packing-lists", 200,
                      json(QJsonArray{QJsonObject{{"id", "p1"}, {"packingNumber", 3},
                                                  {"items", QJsonArray{QJsonObject{{"id", "pl1"}, {"parcelNumber", "2"}}}}}}));
        server.script("GET", "/api/quotations", 200, json(QJsonArray{QJsonObject{{"id", "q3"}, {"items", "x"}}}));
        scriptEmptyLists(server, {"/api/quotations", "/api/packing-lists"});
        PublishingProvider store;
        waitLoaded(store);
        QCOMPARE(store.quotations().size(), 2);
        QCOMPARE(store.quotations().at(0).quotationNumber, 4);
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
        QTest::addColumn<int>("notifications");
        QTest::newRow("sales invoice") << "invoice"
                                       << QStringList{"POST /api/sales-invoices", "GET /api/sales-invoices", "GET /api/books"} << 2;
        QTest::newRow("delete sales invoice") << "deleteInvoice"
                                              << QStringList{"DELETE /api/sales-invoices/inv1", "GET /api/sales-invoices", "GET /api/books"} << 2;
        QTest::newRow("quotation") << "quotation" << QStringList{"POST /api/quotations", "GET /api/quotations"} << 1;
        QTest::newRow("packing list") << "packing" << QStringList{"POST /api/packing-lists", "GET /api/packing-lists"} << 1;
        QTest::newRow("delete purchase return")
            << "deletePurchaseReturn"
            << QStringList{"DELETE /api/purchase-returns/r1", "GET /api/purchase-returns", "GET /api/books"} << 2;
        QTest::newRow("category") << "category" << QStringList{"POST /api/books/categories", "GET /api/books/categories"} << 1;
        QTest::newRow("delete client") << "deleteClient"
                                       << QStringList{"DELETE /api/clients/c1", "GET /api/clients?isSupplier=false",
                                                      "GET /api/clients?isSupplier=true"} << 1;
        QTest::newRow("house movement delete")
            << "deleteHouse"
            << QStringList{"DELETE /api/house-treasury/h1", "GET /api/house-treasury", "GET /api/client-transactions"} << 3;
    }

    void writesReloadWhatTheyChanged()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QFETCH(int, notifications);
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        scriptEmptyLists(server);
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200, "[]");
        for (const QString &path : QStringList{"/api/sales-invoices", "/api/quotations", "/api/packing-lists", "/api/books/categories"})
            server.script("POST", path, 201, "{}");
        server.setFallback({200, "{}"});
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        if (operation == "invoice") {
            await(store.addPublishingInvoice(invoice()));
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
        }
        QCOMPARE(StoreTest::requestsSince(server, mark), expected);
        // One per reload (clients and suppliers together); the house movement delete once more.
        QCOMPARE(spy.count(), notifications);
    }

    void writeStandsWhenOnlyItsReloadFails()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/sales-invoices", 200, "[]");
        server.script("GET", "/api/sales-invoices", 500, "");
        scriptEmptyLists(server, {"/api/sales-invoices"});
        server.script("POST", "/api/sales-invoices", 201, "{}");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        await(store.addPublishingInvoice(invoice()));  // does not throw
        QCOMPARE(store.lastLoadError(), QStringLiteral("Exception: Failed to load sales invoices"));
        // The books are still reloaded, so the stock is current.
        QCOMPARE(StoreTest::requestsSince(server, mark),
                 (QStringList{"POST /api/sales-invoices", "GET /api/sales-invoices", "GET /api/books"}));
        QCOMPARE(spy.count(), 2);  // the kept failure, the books
    }

    void refusedWriteReachesCallerAndReloadsNothing()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        scriptEmptyLists(server);
        server.script("POST", "/api/sales-invoices", 400, "bad");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        try {
            await(store.addPublishingInvoice(invoice()));
            QFAIL("the refused save must fail");
        } catch (const ApiException &e) {
            QCOMPARE(e.displayText(), QStringLiteral("Exception: Failed to save sales invoice"));
        }
        QCOMPARE(StoreTest::requestsSince(server, mark), QStringList{"POST /api/sales-invoices"});
        QCOMPARE(spy.count(), 0);
        QVERIFY(!store.hasLoadError());
    }

    void deleteAllBooksReportsTheBooksItCouldNotDelete()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/books", 200, "[]");  // the full load
        server.script("GET", "/api/books", 200,
                      json(QJsonArray{bookMap("b1", "ألف"), bookMap("b2", "باء"), bookMap("b3", "جيم")}));
        server.script("GET", "/api/books", 200, json(QJsonArray{bookMap("b2", "باء")}));
        server.script("GET", "/api/books", 200, json(QJsonArray{bookMap("b2", "باء")}));
        server.script("GET", "/api/books", 200, "[]");
        server.script("GET", "/api/books", 500, "");
        server.script("DELETE", "/api/books/b1", 200, "{}");
        server.script("DELETE", "/api/books/b2", 409, "in use");
        server.script("DELETE", "/api/books/b2", 200, "{}");
        server.script("DELETE", "/api/books/b3", 200, "{}");
        scriptEmptyLists(server, {"/api/books"});
        PublishingProvider store;
        waitLoaded(store);
        qsizetype mark = server.requests().size();

        QTest::ignoreMessage(QtDebugMsg, "Error deleting book b2: Exception: Failed to delete book");
        const DeleteAllBooksResult result = await(store.deleteAllBooks());
        QCOMPARE(result.total, 3);
        QCOMPARE(result.failed, 1);
        QCOMPARE(result.firstError, QStringLiteral("Exception: Failed to delete book"));
        QCOMPARE(StoreTest::requestsSince(server, mark), (QStringList{"GET /api/books", "DELETE /api/books/b1", "DELETE /api/books/b2",
                                                    "DELETE /api/books/b3", "GET /api/books"}));
        QCOMPARE(store.books().size(), 1);

        // All deleted: nothing to report.
        const DeleteAllBooksResult second = await(store.deleteAllBooks());
        QCOMPARE(second.failed, 0);
        QVERIFY(second.firstError.isEmpty());

        QVERIFY(store.books().isEmpty());
        // The first read failing reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(store.deleteAllBooks()));
    }

    void validateBook_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("author");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("categoryName");
        QTest::addColumn<QString>("isbn");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<QString>("expected");

        QTest::newRow("blank name") << "   " << "a" << 10.0 << "cat1" << "" << "" << "n" << false
                                    << "اسم الكتاب إلزامي ولا يمكن أن يكون فارغاً";
        QTest::newRow("blank author") << "New" << "  " << 10.0 << "cat1" << "" << "" << "n" << false
                                      << "اسم المؤلف إلزامي";
        QTest::newRow("zero price before category") << "New" << "a" << 0.0 << "" << "" << "" << "n" << false
                                                    << "السعر إلزامي ويجب أن يكون أكبر من صفر";
        QTest::newRow("negative price") << "New" << "a" << -5.0 << "cat1" << "" << "" << "n" << false
                                        << "السعر إلزامي ويجب أن يكون أكبر من صفر";
        QTest::newRow("no category") << "New" << "a" << 10.0 << "" << "" << "" << "n" << false
                                     << "تصنيف الكتاب إلزامي";
        QTest::newRow("category name only") << "New" << "a" << 10.0 << "" << "روايات" << "" << "n" << false << "";
        QTest::newRow("name in other case with blanks")
            << " alpha BOOK " << "a" << 10.0 << "cat1" << "" << "" << "n" << false
            << "اسم الكتاب \" alpha BOOK \" موجود بالفعل في المخزن";
        QTest::newRow("update keeps own name") << "Alpha Book" << "a" << 10.0 << "cat1" << "" << "978-1" << "b1"
                                               << true << "";
        QTest::newRow("update to another's name") << "beta" << "a" << 10.0 << "cat1" << "" << "" << "b1" << true
                                                  << "اسم الكتاب \"beta\" موجود بالفعل في المخزن";
        QTest::newRow("same name as new book with own id") << "Alpha Book" << "a" << 10.0 << "cat1" << "" << ""
                                                           << "b1" << false
                                                           << "اسم الكتاب \"Alpha Book\" موجود بالفعل في المخزن";
        QTest::newRow("isbn taken") << "New" << "a" << 10.0 << "cat1" << "" << " 978-1 " << "n" << false
                                    << "الترقيم الدولي (ISBN) \" 978-1 \" موجود بالفعل لكتاب آخر";
        QTest::newRow("isbn dash shared") << "New" << "a" << 10.0 << "cat1" << "" << "-" << "n" << false << "";
        QTest::newRow("no isbn shared") << "New" << "a" << 10.0 << "cat1" << "" << "" << "n" << false << "";
        QTest::newRow("update keeps own isbn") << "Alpha Book" << "a" << 10.0 << "cat1" << "" << "978-1" << "b1"
                                               << true << "";
        QTest::newRow("isbn differs in case") << "New" << "a" << 10.0 << "cat1" << "" << "978-X" << "n" << false << "";
    }

    void validateBook()
    {
        QFETCH(QString, name);
        QFETCH(QString, author);
        QFETCH(double, price);
        QFETCH(QString, categoryId);
        QFETCH(QString, categoryName);
        QFETCH(QString, isbn);
        QFETCH(QString, id);
        QFETCH(bool, isUpdate);
        QFETCH(QString, expected);

        PublishingBook b;
        b.id = id;
        b.bookName = name;
        b.authorName = author;
        b.price = price;
        if (!categoryId.isEmpty()) b.categoryId = categoryId;
        if (!categoryName.isEmpty()) b.categoryName = categoryName;
        b.isbn = isbn;
        QCOMPARE(m_checked->validateBook(b, isUpdate).value_or(QString()), expected);
    }

    void refusedBookIsNotSent()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/books", 200, json(QJsonArray{bookMap("b1", "ألف")}));
        scriptEmptyLists(server, {"/api/books"});
        server.script("POST", "/api/books", 201, "{}");
        server.script("PUT", "/api/books/b1", 200, "{}");
        PublishingProvider store;
        waitLoaded(store);
        qsizetype mark = server.requests().size();

        QSignalSpy spy(&store, &PublishingProvider::changed);
        const auto refused = await(store.addPublishingBook(book("b9", " ألف")));
        QCOMPARE(refused.value_or(QString()), QStringLiteral("اسم الكتاب \" ألف\" موجود بالفعل في المخزن"));
        QCOMPARE(server.requests().size(), mark);
        QCOMPARE(spy.count(), 0);

        QVERIFY(!await(store.addPublishingBook(book("b9", "باء"))).has_value());
        QCOMPARE(StoreTest::requestsSince(server, mark), (QStringList{"POST /api/books", "GET /api/books"}));
        // Update of the book itself under its own name is accepted.
        mark = server.requests().size();
        QVERIFY(!await(store.updatePublishingBook(book("b1", "ألف"))).has_value());
        QCOMPARE(StoreTest::requestsSince(server, mark), (QStringList{"PUT /api/books/b1", "GET /api/books"}));
    }

    void validateClient_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isSupplier");
        QTest::addColumn<QString>("excludeId");
        QTest::addColumn<QString>("expected");

        const QString advice = QStringLiteral(". يرجى استخدام اسم مختلف أو تعديل الحساب الموجود.");
        QTest::newRow("new client") << "Other" << false << "" << "";
        QTest::newRow("client named like a supplier") << "Paper Co" << false << "" << "";
        QTest::newRow("client in other case with blanks")
            << "  nile HOUSE " << false << "" << QStringLiteral("اسم الشركة \"  nile HOUSE \" مسجل بالفعل كعميل") + advice;
        QTest::newRow("arabic client") << "دار النيل" << false << ""
                                       << QStringLiteral("اسم الشركة \"دار النيل\" مسجل بالفعل كعميل") + advice;
        QTest::newRow("supplier taken") << "paper co" << true << ""
                                        << QStringLiteral("اسم الشركة \"paper co\" مسجل بالفعل كمورد") + advice;
        QTest::newRow("supplier named like a client") << "Nile House" << true << "" << "";
        QTest::newRow("update keeps own name") << "Nile House" << false << "c1" << "";
        QTest::newRow("update to another client's name")
            << "دار النيل" << false << "c1" << QStringLiteral("اسم الشركة \"دار النيل\" مسجل بالفعل كعميل") + advice;
    }

    void validateClient()
    {
        QFETCH(QString, name);
        QFETCH(bool, isSupplier);
        QFETCH(QString, excludeId);
        QFETCH(QString, expected);

        const std::optional<QString> exclude = excludeId.isEmpty() ? std::nullopt : std::optional<QString>(excludeId);
        QCOMPARE(m_checked->validateClient(name, isSupplier, exclude).value_or(QString()), expected);
    }

    void addClientSendsNewRecordOrRefuses()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        server.script("GET", "/api/clients?isSupplier=false", 200, json(QJsonArray{clientMap("c1", "Nile House", false)}));
        scriptEmptyLists(server, {"/api/clients?isSupplier=false"});
        server.script("POST", "/api/clients", 201, "{}");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        const auto refused = await(store.addPublishingClient({.companyName = "nile house"}));
        QVERIFY(refused.has_value());
        QCOMPARE(server.requests().size(), mark);

        const auto added = await(store.addPublishingClient(
            {.companyName = "Paper Co", .managerName = "M", .mobile1 = "010", .isWhatsApp1 = true, .isSupplier = true}));
        QVERIFY(!added.has_value());
        const RecordedRequest post = server.requests().at(mark);
        QCOMPARE(post.method, QStringLiteral("POST"));
        const QJsonObject body = QJsonDocument::fromJson(post.body).object();
        QCOMPARE(body.value("companyName").toString(), QStringLiteral("Paper Co"));
        QCOMPARE(body.value("isSupplier").toInt(), 1);
        QCOMPARE(body.value("isWhatsApp1").toInt(), 1);
        QVERIFY(!QUuid::fromString(body.value("id").toString()).isNull());
        QCOMPARE(QUuid::fromString(body.value("id").toString()).version(), QUuid::Random);
    }

    void bankBalanceSumsDebitsLessCredits()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        scriptEmptyLists(server);
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200,
                      json(QJsonArray{QJsonObject{{"debit", 100}}, QJsonObject{{"credit", 30}},
                                      QJsonObject{{"debit", 5}, {"credit", 5}},
                                      QJsonObject{{"debit", QJsonValue::Null}, {"memo", "x"}}}));
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200,
                      json(QJsonArray{QJsonObject{{"debit", "100"}}}));
        PublishingProvider store;
        waitLoaded(store);
        QCOMPARE(store.bankBalance(), 0.0);

        await(store.fetchBankTransactions());
        QCOMPARE(store.bankTransactions().size(), 4);
        QCOMPARE(store.bankBalance(), 70.0);

        await(store.fetchBankTransactions());
        QVERIFY_THROWS_EXCEPTION(FormatException, store.bankBalance());
    }

    void bankDepositIsSentWithItsOwnIdentifierAndJsonFlag()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        scriptEmptyLists(server);
        server.script("POST", "/api/house-treasury/bank-transactions", 201, "{}");
        server.script("GET", "/api/journal-entries/account-statement/acc_bank", 200, "[]");
        server.script("PUT", "/api/house-treasury/bank-transactions/bank_x", 200, "{}");
        PublishingProvider store;
        waitLoaded(store);
        qsizetype mark = server.requests().size();

        await(store.addBankDirectTransaction({.accountIdentity = "client", .amount = 250.5, .clientId = "c1",
                                              .date = "2024-05-01 09:30", .isRevenue = true, .statement = "إيداع"}));
        QCOMPARE(StoreTest::requestsSince(server, mark), (QStringList{"POST /api/house-treasury/bank-transactions",
                                                    "GET /api/journal-entries/account-statement/acc_bank"}));
        const QJsonObject body = QJsonDocument::fromJson(server.requests().at(mark).body).object();
        QVERIFY(body.value("id").toString().startsWith("bank_"));
        QVERIFY(body.value("isRevenue").isBool());
        QCOMPARE(body.value("isRevenue").toBool(), true);
        QVERIFY(body.value("description").isString());
        QCOMPARE(body.value("description").toString(), QString());
        QCOMPARE(body.value("amount").toDouble(), 250.5);
        QCOMPARE(body.value("clientId").toString(), QStringLiteral("c1"));
        QVERIFY(body.value("accountId").isNull());
        QCOMPARE(body.value("accountIdentity").toString(), QStringLiteral("client"));
        QCOMPARE(body.value("statement").toString(), QStringLiteral("إيداع"));
        QCOMPARE(body.value("date").toString(), QStringLiteral("2024-05-01 09:30"));

        mark = server.requests().size();
        await(store.updateBankDirectTransaction("bank_x", {.accountId = "acc_exp", .accountIdentity = "expense",
                                                           .amount = 10, .isRevenue = false}));
        const QJsonObject update = QJsonDocument::fromJson(server.requests().at(mark).body).object();
        QCOMPARE(update.value("id").toString(), QStringLiteral("bank_x"));
        QCOMPARE(update.value("isRevenue").toBool(true), false);
        QCOMPARE(update.value("accountId").toString(), QStringLiteral("acc_exp"));
        QVERIFY(update.value("clientId").isNull());
    }

    void bulkPriceChangeSendsScopeWithNulls()
    {
        StoreTest::Environment env;
        ScriptedServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        scriptEmptyLists(server);
        server.script("PUT", "/api/books/bulk-update-prices", 200, "{}");
        PublishingProvider store;
        waitLoaded(store);
        const qsizetype mark = server.requests().size();

        await(store.bulkUpdatePublishingBookPrices(
            {.method = "percentage", .amount = 10, .type = "increase", .author = "مؤلف"}));
        QCOMPARE(StoreTest::requestsSince(server, mark), (QStringList{"PUT /api/books/bulk-update-prices", "GET /api/books"}));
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
