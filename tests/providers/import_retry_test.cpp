// Spreadsheet imports whose run fails after the server stored part of it, the answer lost on
// the way back (through the fault-injecting proxy): the same file imported again gives its
// rows, categories and clients the ids of the failed run, finds what that run stored and
// adds nothing twice, whether the lists were read again in between or not.
#include "domain/import_rows.h"
#include "models/app_exception.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/create_retries.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/fault_proxy.h"
#include "support/local_server.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QTest>

using namespace TestSupport;
using Fault = FaultProxy::Fault;

namespace {
// What the proxy does to the first run: every answer to the next POSTs of `lost` is spoiled
// by `fault`, and when `listsRead` is false the reload that follows the failure as well.
// (A short answer cut in half Qt may send again by itself: those get a gateway's page.)
struct FirstRun
{
    QByteArray lost;
    FaultProxy::Fault fault;
    bool listsRead = true;
};
} // namespace

Q_DECLARE_METATYPE(FirstRun)

namespace {
// A book row: publisher, category, name, author, year, price.
ImportRows::Row bookRow(int number, const QString &publisher, const QString &category, const QString &name)
{
    const ImportRows::Cells cells{publisher,
                                  category,
                                  name,
                                  QStringLiteral("مؤلف"),
                                  QStringLiteral("2024"),
                                  QStringLiteral("120")};
    return {QStringLiteral("BooksTemplate"), number, ImportRows::book(cells).value()};
}

template <typename Record, typename Name>
int named(const QList<Record> &records, const QString &wanted, Name name)
{
    int n = 0;
    for (const Record &r : records)
        n += name(r) == wanted;
    return n;
}

struct Session
{
    LocalServer server;
    FaultProxy proxy{server.port()};
    TestSupport::ClientSandbox sandbox;

    Session()
    {
        sandbox.connect(proxy.apiBase());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
    }
    void loseAnswers(const QByteArray &path, Fault fault)
    {
        proxy.spoil("POST", path, fault, CreateRetries::kCreateAttempts);
    }
};
} // namespace

class ImportRetryTest : public QObject
{
    Q_OBJECT
private slots:
    void booksWithTheirCategoryAndPublisher_data()
    {
        QTest::addColumn<FirstRun>("firstRun");
        QTest::newRow("book's answer lost, list read again") << FirstRun{"/api/books", Fault::HalfAnswer, true};
        QTest::newRow("book's answer lost, list not read") << FirstRun{"/api/books", Fault::WrongLength, false};
        QTest::newRow("new category's answer lost") << FirstRun{"/api/books/categories", Fault::HtmlPage, false};
        QTest::newRow("new publisher's answer lost") << FirstRun{"/api/clients", Fault::HtmlPage, false};
    }
    void booksWithTheirCategoryAndPublisher()
    {
        QFETCH(FirstRun, firstRun);
        Session s;
        PublishingProvider store;
        await(store.init());
        const QList<ImportRows::Row> rows{bookRow(2, QStringLiteral("دار الشروق"), QStringLiteral("سير"),
                                                  QStringLiteral("الأيام")),
                                          bookRow(3, QString(), QStringLiteral("سير"), QStringLiteral("أنا"))};

        s.loseAnswers(firstRun.lost, firstRun.fault);
        if (!firstRun.listsRead) s.proxy.spoil("GET", "/api/books", Fault::HtmlPage);
        const BookImportResult failed = await(store.bulkAddBooks(rows, true, true), 20000);
        QVERIFY(!failed.errors.isEmpty());
        QCOMPARE(failed.saved, 0);
        QVERIFY2(failed.stoppedAt.contains(QStringLiteral("الصف 2")), qPrintable(failed.stoppedAt));
        QCOMPARE(s.proxy.forwarded("POST", firstRun.lost), CreateRetries::kCreateAttempts);

        // The same file again: done, and everything once.
        const BookImportResult again = await(store.bulkAddBooks(rows, true, true), 20000);
        QVERIFY2(again.errors.isEmpty(), qPrintable(again.errors.join('\n')));
        const QList<PublishingBook> books = await(ApiService::getBooks());
        QCOMPARE(books.size(), 2);
        const auto bookName = [](const PublishingBook &b) { return b.bookName; };
        QCOMPARE(named(books, QStringLiteral("الأيام"), bookName), 1);
        QCOMPARE(named(books, QStringLiteral("أنا"), bookName), 1);
        const QList<BookCategory> categories = await(ApiService::getCategories());
        QCOMPARE(categories.size(), 1);
        const QList<PublishingClient> clients = await(ApiService::getClients(false));
        QCOMPARE(named(clients, QStringLiteral("دار الشروق"), [](const PublishingClient &c) { return c.companyName; }),
                 1);
        for (const PublishingBook &b : books)
            QCOMPARE(b.categoryId, std::optional<QString>(categories.at(0).id));
        QCOMPARE(store.books().size(), 2);

        // A later import of other rows gets ids of its own.
        const BookImportResult third =
            await(store.bulkAddBooks({bookRow(2, QString(), QStringLiteral("سير"), QStringLiteral("دعاء الكروان"))},
                                     true, true));
        QVERIFY2(third.errors.isEmpty(), qPrintable(third.errors.join('\n')));
        QCOMPARE(await(ApiService::getBooks()).size(), 3);
    }

    void parties_data()
    {
        QTest::addColumn<bool>("listsRead");
        QTest::newRow("list read again") << true;
        QTest::newRow("list not read") << false;
    }
    void parties()
    {
        QFETCH(bool, listsRead);
        Session s;
        PublishingProvider store;
        await(store.init());
        const QList<QVariantMap> rows{{{"companyName", QStringLiteral("مكتبة النيل")},
                                       {"mobile1", QStringLiteral("0100")}},
                                      {{"companyName", QStringLiteral("دار المعارف")},
                                       {"mobile1", QStringLiteral("0111")}}};

        s.loseAnswers("/api/clients", Fault::HalfAnswer);
        if (!listsRead) s.proxy.spoil("GET", "/api/clients", Fault::HtmlPage);
        const PartyImportResult failed = await(store.bulkAddClients(rows), 20000);
        QCOMPARE(failed.saved, 0);
        QCOMPARE(failed.errors.size(), 1);
        QVERIFY2(failed.errors.at(0).startsWith(QStringLiteral("الصف 2: ")), qPrintable(failed.errors.at(0)));

        const PartyImportResult again = await(store.bulkAddClients(rows), 20000);
        QCOMPARE(again.errors, QStringList{});
        QCOMPARE(again.saved, 2);
        const QList<PublishingClient> clients = await(ApiService::getClients(false));
        QCOMPARE(clients.size(), 2);
        QCOMPARE(store.clients().size(), 2);
    }

    // The chart's import goes in one request: lost, it is sent again by the client, then run
    // again by the user. A row without a code is the one the server cannot know by its code.
    void accounts()
    {
        Session s;
        AccountingProvider store;
        await(store.loadData());
        const int before = int(await(ApiService::getAccounts()).size());
        const QList<QVariantMap> rows{{{"code", "7000"},
                                       {"name", QStringLiteral("تكاليف الطباعة")},
                                       {"type", QStringLiteral("التكاليف")},
                                       {"parentCode", ""}},
                                      {{"code", "7001"},
                                       {"name", QStringLiteral("ورق")},
                                       {"type", QStringLiteral("المصروفات")},
                                       {"parentCode", "7000"}},
                                      {{"code", ""},
                                       {"name", QStringLiteral("بلا كود")},
                                       {"type", QStringLiteral("الأصول")},
                                       {"parentCode", ""}}};

        s.loseAnswers("/api/accounts/bulk", Fault::HtmlPage);
        QVERIFY_THROWS_EXCEPTION(AppException, await(store.importAccounts(rows), 20000));
        QCOMPARE(s.proxy.forwarded("POST", "/api/accounts/bulk"), CreateRetries::kCreateAttempts);
        QCOMPARE(await(ApiService::getAccounts()).size(), before + 3);

        const QJsonObject answer = await(store.importAccounts(rows), 20000);
        QCOMPARE(answer.value(QStringLiteral("message")).toString(), QStringLiteral("3 حساب"));
        const QList<Account> accounts = await(ApiService::getAccounts());
        QCOMPARE(accounts.size(), before + 3);
        QCOMPARE(named(accounts, QStringLiteral("بلا كود"), [](const Account &a) { return a.name; }), 1);
        QCOMPARE(store.accounts().size(), before + 3);
    }
};

PUBLISHING_TEST(ImportRetryTest)
#include "import_retry_test.moc"
