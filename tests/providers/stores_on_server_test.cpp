// The stores against the project's own server, started in-process: a whole working day's
// round trip through the business store (stock follows the documents) and the identity and
// configuration stores with the server's real answers.
#include "models/accounting_models.h"
#include "platform/preferences.h"
#include "providers/accounting_provider.h"
#include "providers/app_settings_provider.h"
#include "providers/publishing_provider.h"
#include "providers/settings_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QUuid>

using namespace TestSupport;

namespace {
// Drives the business, accounting, identity and configuration stores with real calls to an
// in-process server. Each test builds a sandbox, starts a server, connects the client to it and
// logs in before it creates a store, so that the store's requests have an address and a session.
// Records are then written through the stores, awaited, and read back from the same store or from
// a second one made later. Ids are made here, as UUIDs without braces, so a test can find its own
// record again by the id it chose.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Blocks until the login has finished. It needs the address set by sandbox.connect() first; the
// credentials come from the local server class, so they are kept in one place.
void loginAdmin()
{
    await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
}

// Reads the store's own book list and does not ask the server. A missing book gives -1, which
// keeps it apart from a book whose stock is really 0.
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
    // Follows one book's stock through a cycle: 10 when added, 10 - 3 = 7 after an invoice for
    // three copies, 10 again once the invoice is deleted. The steps build on one another, since
    // the later counts assume exactly the records made earlier.
    void businessStoreFollowsTheServer()
    {
        TestSupport::ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();

        PublishingProvider store;
        // A store may still be loading just after it is constructed. Waiting here keeps that load
        // from mixing with the additions and counts below.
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
        // The awaited result is an optional that is empty on success and holds a value when the
        // book is refused.
        QVERIFY(!await(store.addPublishingBook(book)).has_value());
        QCOMPARE(stockOf(store, book.id), 10);
        // The same title again is refused by the store before the server is asked.
        PublishingBook twin = book;
        twin.id = newId();
        // Only the blanks around the title differ, so the refusal shows that titles are compared
        // without them. The new id rules out the id as the reason.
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

        // The header's 450 is the line's 3 x 150. Header and line are built separately, so a
        // change to one has to be made in the other too.
        auto invoice = TestSupport::Records::documentHeader<PublishingSalesInvoice>(newId(), "2024-05-01 10:00", 450);
        invoice.number = await(store.getNextInvoiceNumber());
        invoice.partyId = client.id;
        invoice.partyName = client.companyName;
        auto line = TestSupport::Records::bookLine<PublishingSaleItem>(newId(), book.id, book.bookName, 3, 150);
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
        await(store.addBankDirectTransaction({.accountIdentity = QStringLiteral("misc"),
                                              .amount = 1000,
                                              .date = QStringLiteral("2024-05-02 09:00"),
                                              .isRevenue = true,
                                              .statement = QStringLiteral("إيداع")}));
        await(store.addBankDirectTransaction({.accountIdentity = QStringLiteral("misc"),
                                              .amount = 250,
                                              .date = QStringLiteral("2024-05-03 09:00"),
                                              .isRevenue = false,
                                              .statement = QStringLiteral("سحب")}));
        QCOMPARE(store.bankTransactions().size(), 2);
        // 1000 in less 250 out. Both amounts are stored as positive numbers; isRevenue decides the
        // direction.
        QCOMPARE(store.bankBalance(), 750.0);

        const DeleteAllBooksResult result = await(store.deleteAllBooks());
        // The refused twin was not stored, so a single book is left to delete.
        QCOMPARE(result.total, 1);
        QCOMPARE(result.failed, 0);
        QVERIFY(store.books().isEmpty());
        QVERIFY(!store.hasLoadError());
    }

    // A quotation's lines carry no cost; the invoice it becomes carries its books' costs and
    // posts the same entry as an invoice typed by hand: cost of goods = sum of cost x quantity.
    void convertedQuotationPostsItsCostOfGoods()
    {
        TestSupport::ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();
        PublishingProvider store;
        QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 10000);
        QVERIFY(!await(store.addPublishingClient({.companyName = QStringLiteral("مكتبة النيل"),
                                                  .managerName = QStringLiteral("أحمد"),
                                                  .mobile1 = QStringLiteral("0100")}))
                     .has_value());
        const PublishingClient client = store.clients().at(0);
        await(store.addCategory(QStringLiteral("روايات")));
        const QString categoryId = store.categories().at(0).id;
        QList<PublishingBook> books;
        // The two costs differ and one has a fraction, so swapping them between lines or rounding
        // them would change the expected sum.
        for (const auto &[name, cost] :
             {std::pair{QStringLiteral("الأيام"), 90.0}, std::pair{QStringLiteral("دعاء الكروان"), 35.5}}) {
            PublishingBook book;
            book.id = newId();
            book.bookName = name;
            book.authorName = QStringLiteral("طه حسين");
            book.categoryId = categoryId;
            book.categoryName = QStringLiteral("روايات");
            book.price = 150;
            book.cost = cost;
            book.quantity = 20;
            QVERIFY(!await(store.addPublishingBook(book)).has_value());
            books << book;
        }

        PublishingQuotation q;
        q.id = newId();
        q.number = 1;
        q.date = QStringLiteral("2024-05-01");
        q.partyId = client.id;
        q.partyName = client.companyName;
        // 3 x 150 = 450 and 2 x 120 = 240 make the total of 690. The second price is below the
        // book's own 150, which must not affect its cost.
        q.items = {PublishingQuotationItem{newId(), books[0].id, books[0].bookName, 3, 150, 450, {}, {}, {}},
                   PublishingQuotationItem{newId(), books[1].id, books[1].bookName, 2, 120, 240, {}, {}, {}}};
        q.total = q.netTotal = 690;
        await(store.addPublishingQuotation(q));
        await(store.convertQuotationToInvoice(q, false, QStringLiteral("bank")));
        QCOMPARE(store.salesInvoices().size(), 1);
        const PublishingSalesInvoice converted = store.salesInvoices().at(0);
        QCOMPARE(converted.items.at(0).cost, std::optional<double>(90));
        QCOMPARE(converted.items.at(1).cost, std::optional<double>(35.5));

        // The same lines typed by hand: the editor puts each book's cost on its line.
        PublishingSalesInvoice typed = converted;
        // The copy needs its own id, number and line ids to be stored as a second invoice beside
        // the converted one.
        typed.id = newId();
        typed.number = await(store.getNextInvoiceNumber());
        for (PublishingSaleItem &line : typed.items)
            line.id = newId();
        await(store.addPublishingInvoice(typed));

        // Loaded only now that both invoices exist, because legsOf() searches the entries already
        // held by this store.
        AccountingProvider ledger;
        await(ledger.loadData());
        // Adds up debit (first) and credit (second) per account over the entries that refer to the
        // invoice. An unknown invoice gives an empty map, and two empty maps would be equal, so
        // the amounts are checked before the maps are compared.
        auto legsOf = [&](const QString &invoiceId) {
            QMap<QString, QPair<double, double>> legs;
            for (const JournalEntry &e : ledger.journalEntries())
                if (e.referenceId == invoiceId)
                    for (const JournalItem &item : e.items) {
                        legs[item.accountId].first += item.debit;
                        legs[item.accountId].second += item.credit;
                    }
            return legs;
        };
        const auto convertedLegs = legsOf(converted.id);
        // 270 + 71 = 341. Selling prices play no part in it.
        const double cost = 3 * 90 + 2 * 35.5;
        QCOMPARE(convertedLegs.value(QStringLiteral("acc_cogs")).first, cost);
        QCOMPARE(convertedLegs.value(QStringLiteral("acc_inventory")).second, cost);
        QCOMPARE(convertedLegs, legsOf(typed.id));
    }

    void identityAndConfigurationStoresUseTheServersAnswers()
    {
        TestSupport::ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();
        QCOMPARE(ApiSession::currentDatabase(), std::optional<QString>(LocalServer::databaseName()));

        AppSettingsProvider identity;
        // The name contains a line break, which has to survive the trip to the server and back.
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
        // The second store still shows the built-in name here, so the name found after the load
        // must have come from that load.
        QCOMPARE(identityLater.companyName(), AppSettingsProvider::builtInCompanyName());
        await(identityLater.loadFromServer());
        QCOMPARE(identityLater.companyName(), QStringLiteral("دار المستقبل\nللطباعة"));
        QCOMPARE(identityLater.getLogoBytes(), logo);
        // The cache key contains the database name, so company data kept for different databases
        // stays apart.
        const QString prefix = QStringLiteral("app_company_cache:") + LocalServer::databaseName() + ':';
        QCOMPARE(Preferences::instance().getString(prefix + "company_name"),
                 std::optional<QString>(QStringLiteral("دار المستقبل\nللطباعة")));

        await(identityLater.removeLogo());
        // Loading again shows that the logo is gone on the server as well; without it the check
        // would see only what removeLogo() changed locally.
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
