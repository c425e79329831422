// Lists asked for again with the validator of the one held, against the project's own server:
// an unchanged list is answered "not modified" and kept as it is, unannounced; a changed one
// is put in place; a validator is never sent in another login's session or to another server.
#include "models/app_user.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;
using namespace TestSupport::Records;

namespace {
// Runs the providers against a LocalServer and checks when a held list is replaced. Two slots
// compare the address of the list's data and the number of signals around a reload: the same
// address and no signal mean that the list was left alone. The third calls ApiService directly
// with a ListValidator and looks at whether the answer carries records. Each slot connects the
// sandbox and logs in first, since every later call goes to that server under that login.
void loginAdmin()
{
    await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
}

// The list signals of the business store, each counted.
struct ListSignals
{
    // Attaches one spy to each signal named here. The list is written out by hand, so a signal
    // left out of it would go uncounted and total() would still be 0.
    explicit ListSignals(PublishingProvider *store)
    {
        for (auto signal :
             {&PublishingProvider::categoriesChanged, &PublishingProvider::booksChanged,
              &PublishingProvider::clientsChanged, &PublishingProvider::suppliersChanged,
              &PublishingProvider::salesInvoicesChanged, &PublishingProvider::salesReturnsChanged,
              &PublishingProvider::quotationsChanged, &PublishingProvider::packingListsChanged,
              &PublishingProvider::purchaseInvoicesChanged, &PublishingProvider::purchaseReturnsChanged,
              &PublishingProvider::clientTransactionsChanged, &PublishingProvider::houseTransactionsChanged,
              &PublishingProvider::bankTransactionsChanged})
            spies.push_back(std::make_unique<QSignalSpy>(store, signal));
    }
    int total() const
    {
        int count = 0;
        for (const auto &spy : spies)
            count += int(spy->count());
        return count;
    }
    // Held by pointer because a QSignalSpy is a QObject and can be neither copied nor moved into
    // the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};
} // namespace

class HeldListsOnServerTest : public QObject
{
    Q_OBJECT
private slots:
    void anUnchangedListIsKeptAndAChangedOneApplied()
    {
        ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();

        PublishingProvider store;
        // Runs the event loop until the store's first load is over, so that it cannot mix with the
        // steps below.
        QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 10000);
        QVERIFY2(!store.hasLoadError(), qPrintable(store.lastLoadError()));
        await(store.addHouseTransaction(houseTransaction()));
        // Saved past the store, which learns of the book only through the fetch that follows.
        await(ApiService::saveBook(book(QStringLiteral("b-1"), QStringLiteral("الطريق"))));
        await(store.fetchBooks());
        // Fetched here and again after init(), so that the second request is made with a list
        // already held.
        await(store.fetchBankTransactions());
        QCOMPARE(store.books().size(), 1);

        // Every list again, nothing changed: each is kept as the very list held.
        const PublishingBook *books = store.books().constData();
        // constData() does not detach, so it gives the address of the buffer itself. Finding that
        // address again later shows that the list was not rebuilt, not even with equal contents.
        const HouseTransaction *movements = store.houseTransactions().constData();
        // Created after the seeding above, whose own signals would otherwise be counted.
        ListSignals signalsSent(&store);
        await(store.init());
        await(store.fetchBankTransactions());
        QVERIFY2(!store.hasLoadError(), qPrintable(store.lastLoadError()));
        QCOMPARE(signalsSent.total(), 0);
        QCOMPARE(store.books().constData(), books);
        QCOMPARE(store.houseTransactions().constData(), movements);

        // A book changed behind the store's back: the next reload brings it.
        await(ApiService::saveBook(book(QStringLiteral("b-2"), QStringLiteral("الأيام"))));
        QSignalSpy booksChanged(&store, &PublishingProvider::booksChanged);
        await(store.fetchBooks());
        QCOMPARE(booksChanged.count(), 1);
        QCOMPARE(store.books().size(), 2);
        // This fetch has to use the validator that came with the two-book list. With the older one
        // the list would be sent again and the count would reach 2.
        await(store.fetchBooks());
        QCOMPARE(booksChanged.count(), 1);
    }

    void theJournalIsKeptWhileUnchanged()
    {
        ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();

        AccountingProvider accounting;
        PublishingProvider store;
        QTRY_VERIFY_WITH_TIMEOUT(!store.isLoading(), 10000);
        await(store.addHouseTransaction(houseTransaction()));
        // Loaded after the house movement is stored, so that the journal has something in it.
        await(accounting.loadData());
        QVERIFY(!accounting.hasLoadError());
        const qsizetype entries = accounting.journalEntries().size();
        // Without entries, the comparison of addresses below would prove little.
        QVERIFY(entries > 0);

        QSignalSpy journalChanged(&accounting, &AccountingProvider::journalEntriesChanged);
        QSignalSpy accountsChanged(&accounting, &AccountingProvider::accountsChanged);
        const JournalEntry *held = accounting.journalEntries().constData();
        await(accounting.loadData());
        QVERIFY(!accounting.hasLoadError());
        QCOMPARE(journalChanged.count(), 0);
        QCOMPARE(accountsChanged.count(), 0);
        QCOMPARE(accounting.journalEntries().constData(), held);

        HouseTransaction second = houseTransaction();
        // A different id makes this a second movement and not the first one saved again.
        second.id = QStringLiteral("h-2");
        await(store.addHouseTransaction(second));
        await(accounting.loadData());
        QCOMPARE(journalChanged.count(), 1);
        // The new movement brings exactly one more journal entry.
        QCOMPARE(accounting.journalEntries().size(), entries + 1);
    }

    void aValidatorIsNeverSentInAnotherSession()
    {
        ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();
        await(ApiService::saveBook(book(QStringLiteral("b-1"), QStringLiteral("الطريق"))));
        // Has to happen while the admin is logged in; the login as this user further down replaces
        // that session.
        await(
            UserAccountsApi::addUser(AppUser(QStringLiteral("u-1"), QStringLiteral("sara"), QStringLiteral("pw-123456"),
                                             QStringLiteral("سارة"), QStringLiteral("admin"), true, {})));

        // An empty validator stands for holding no list, so the answer has to carry the records.
        const ListAnswer<PublishingBook> first = await(ApiService::getBooks(ListValidator{}));
        QVERIFY(first.records);
        QVERIFY(first.validator.usable());
        const ListAnswer<PublishingBook> again = await(ApiService::getBooks(first.validator));
        QVERIFY2(!again.records, "the server answered that the held list is unchanged");
        // An unchanged answer still gives the validator back, so the caller can go on using it.
        QCOMPARE(again.validator, first.validator);

        // Another login: the validator is not of this session, and is not sent.
        await(ApiSession::login(QStringLiteral("sara"), QStringLiteral("pw-123456")));
        // usable() depends on the current login: the same object was usable before this one.
        QVERIFY(!first.validator.usable());
        const ListAnswer<PublishingBook> saras = await(ApiService::getBooks(first.validator));
        QVERIFY(saras.records);
        // The second user sees the same single book, so the full answer is not due to different
        // contents.
        QCOMPARE(saras.records->size(), 1);
        // Sent all the same (as if it were this session's), the server does not take it.
        ListValidator carried = first.validator;
        // With the session swapped the client's own check passes, which leaves the decision to the
        // server.
        carried.session = saras.validator.session;
        QVERIFY(await(ApiService::getBooks(carried)).records);

        // Another server: not sent either.
        LocalServer other;
        sandbox.connect(other.apiBase());
        loginAdmin();
        QVERIFY(!saras.validator.usable());
        const ListAnswer<PublishingBook> elsewhere = await(ApiService::getBooks(saras.validator));
        QVERIFY(elsewhere.records);
        // The list is present but empty, which is not the same as no list at all: the other server
        // has no books, and has not answered "unchanged".
        QVERIFY(elsewhere.records->isEmpty());
    }
};

PUBLISHING_TEST(HeldListsOnServerTest)
#include "held_lists_on_server_test.moc"
