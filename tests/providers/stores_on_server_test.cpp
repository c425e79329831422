// The stores against the project's own server, started in-process: a whole working day's
// round trip through the business store (stock follows the documents) and the identity and
// configuration stores with the server's real answers.
#include "providers/app_settings_provider.h"
#include "providers/publishing_provider.h"
#include "providers/settings_provider.h"
#include "store_test_env.h"
#include "support/local_server.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QUuid>

using namespace TestSupport;

namespace {
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void loginAdmin()
{
    await(ApiService::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
}

int stockOf(const PublishingProvider &store, const QString &bookId)
{
    for (const PublishingBook &book : store.books())
        if (book.id == bookId) return book.quantity;
    return -1;
}
} // namespace

class StoresOnServerTest : public QObject
{
    Q_OBJECT
private slots:
    void businessStoreFollowsTheServer()
    {
        StoreTest::Environment env;
        LocalServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        loginAdmin();

        PublishingProvider store;
        QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 10000);
        QVERIFY2(!store.hasLoadError(), qPrintable(store.lastLoadError()));

        await(store.addCategory(QStringLiteral("روايات")));
        QCOMPARE(store.categories().size(), 1);
        const QString categoryId = store.categories().at(0).id;

        PublishingBook book;
        book.id = newId();
        book.categoryId = categoryId;
        book.categoryName = QStringLiteral("روايات");
        book.bookName = QStringLiteral("بين القصرين");
        book.authorName = QStringLiteral("نجيب محفوظ");
        book.price = 150;
        book.cost = 90;
        book.isbn = QStringLiteral("978-977");
        book.quantity = 10;
        QVERIFY(!await(store.addPublishingBook(book)).has_value());
        QCOMPARE(stockOf(store, book.id), 10);
        // The same title again is refused by the store before the server is asked.
        PublishingBook twin = book;
        twin.id = newId();
        twin.bookName = QStringLiteral(" بين القصرين ");
        QVERIFY(await(store.addPublishingBook(twin)).has_value());
        QCOMPARE(store.books().size(), 1);

        QVERIFY(!await(store.addPublishingClient({.companyName = QStringLiteral("مكتبة النيل"),
                                                  .managerName = QStringLiteral("أحمد"),
                                                  .mobile1 = QStringLiteral("0100")}))
                     .has_value());
        QCOMPARE(store.clients().size(), 1);
        QVERIFY(store.suppliers().isEmpty());
        const PublishingClient client = store.clients().at(0);

        PublishingSalesInvoice invoice;
        invoice.id = newId();
        invoice.invoiceNumber = await(store.getNextInvoiceNumber());
        invoice.date = QStringLiteral("2024-05-01 10:00");
        invoice.clientId = client.id;
        invoice.clientName = client.companyName;
        invoice.total = 450;
        invoice.netTotal = 450;
        PublishingSaleItem line;
        line.id = newId();
        line.bookId = book.id;
        line.bookName = book.bookName;
        line.quantity = 3;
        line.price = 150;
        line.total = 450;
        line.cost = 90;
        invoice.items = {line};
        await(store.addPublishingInvoice(invoice));
        QCOMPARE(store.salesInvoices().size(), 1);
        QCOMPARE(store.salesInvoices().at(0).items.size(), 1);
        QCOMPARE(stockOf(store, book.id), 7);

        await(store.deletePublishingInvoice(invoice.id));
        QVERIFY(store.salesInvoices().isEmpty());
        QCOMPARE(stockOf(store, book.id), 10);

        // A manual bank deposit and withdrawal show in the statement and its balance.
        await(store.addBankDirectTransaction({.accountIdentity = QStringLiteral("misc"), .amount = 1000,
                                              .date = QStringLiteral("2024-05-02 09:00"), .isRevenue = true,
                                              .statement = QStringLiteral("إيداع")}));
        await(store.addBankDirectTransaction({.accountIdentity = QStringLiteral("misc"), .amount = 250,
                                              .date = QStringLiteral("2024-05-03 09:00"), .isRevenue = false,
                                              .statement = QStringLiteral("سحب")}));
        QCOMPARE(store.bankTransactions().size(), 2);
        QCOMPARE(store.bankBalance(), 750.0);

        const DeleteAllBooksResult result = await(store.deleteAllBooks());
        QCOMPARE(result.total, 1);
        QCOMPARE(result.failed, 0);
        QVERIFY(store.books().isEmpty());
        QVERIFY(!store.hasLoadError());
    }

    void identityAndConfigurationStoresUseTheServersAnswers()
    {
        StoreTest::Environment env;
        LocalServer server;
        StoreTest::Environment::pointAt(server.apiBase());
        loginAdmin();
        QCOMPARE(ApiService::currentDatabase(), std::optional<QString>(LocalServer::databaseName()));

        AppSettingsProvider identity;
        await(identity.setCompanyName(QStringLiteral("دار المستقبل\nللطباعة")));
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray logo;
        QBuffer buffer(&logo);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        await(identity.setLogoBytes(logo));

        // What another run would see after logging in.
        AppSettingsProvider identityLater;
        QCOMPARE(identityLater.companyName(), AppSettingsProvider::builtInCompanyName());
        await(identityLater.loadFromServer());
        QCOMPARE(identityLater.companyName(), QStringLiteral("دار المستقبل\nللطباعة"));
        QCOMPARE(identityLater.getLogoBytes(), logo);
        const QString prefix = QStringLiteral("app_company_cache:") + LocalServer::databaseName() + ':';
        QCOMPARE(Preferences::instance().getString(prefix + "company_name"),
                 std::optional<QString>(QStringLiteral("دار المستقبل\nللطباعة")));

        await(identityLater.removeLogo());
        await(identityLater.loadFromServer());
        QVERIFY(!identityLater.hasCustomLogo());

        SettingsProvider configuration;
        await(configuration.loadAuth());
        QVERIFY(!configuration.username().isEmpty());
        // The server never sends the stored password back.
        QCOMPARE(configuration.password(), SettingsProvider::defaultPassword());
        await(configuration.updateAuth(QStringLiteral("config-user"), QString()));
        await(configuration.loadAuth());
        QCOMPARE(configuration.username(), QStringLiteral("config-user"));
    }
};

PUBLISHING_TEST(StoresOnServerTest)
#include "stores_on_server_test.moc"
