/*
 * Holds the publishing house's lists as the server last sent them and sends every change there
 * first. Reading a list and putting it in place are two steps: a read returns a ListRead, and its
 * apply() swaps the list, keeps its validator and emits the signals. A single fetch applies its
 * read at once, while the full load at construction reads over two lanes and applies in a fixed
 * order. A write waits for the server and then reloads the lists it touched; a failed write
 * reaches the caller, a failed reload is kept as a load failure. Replaced lists are freed on a
 * separate thread.
 */
#include "providers/publishing_provider.h"

#include "domain/bank_statement.h"
#include "domain/book_import.h"
#include "domain/clock.h"
#include "domain/party_rules.h"
#include "domain/record_rules.h"
#include "domain/sales_documents.h"
#include "models/app_exception.h"
#include "services/api_service.h"
#include "services/error_text.h"
#include "services/list_readers.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>
#include <QUuid>
#include <array>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// The account whose statement fills the bank list and, through it, the bank balance.
const QString kBankAccountId = QStringLiteral("acc_bank");

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    // Asks glibc to return free heap pages to the system. Elsewhere the function does nothing, so
    // callers need no condition of their own.
    malloc_trim(0);
#endif
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Writes each line with the id of its document, which must therefore be set before this is called.
template <typename Line>
QList<JsonWrite::Object> lineMaps(const QList<Line> &lines, const QString &parentId)
{
    QList<JsonWrite::Object> maps;
    maps.reserve(lines.size());
    for (const Line &line : lines)
        maps.append(line.toJson(parentId));
    return maps;
}

} // namespace

PublishingProvider::PublishingProvider(QObject *parent) : QObject(parent)
{
    // One thread, so that the trim after a full load follows the lists it freed.
    m_retirer.setMaxThreadCount(1);
    // Nobody awaits this load. It runs up to its first wait inside the constructor, so its first
    // changed() comes before anyone can be connected; a listener reads the loading state itself
    // and learns the end from the later signal.
    init();
}

// The lists freed on the retiring thread are gone before the store is.
PublishingProvider::~PublishingProvider() = default;

// Puts the new list in place at once and leaves only the freeing of the old one to the retiring
// thread. Readers on the calling thread see either the old list or the new one, not a mixture.
template <typename T>
void PublishingProvider::replaceList(QList<T> &list, QList<T> value)
{
    QList<T> old = std::exchange(list, std::move(value));
    if (old.isEmpty()) return;
    // A long list's pages are handed back as soon as it is freed, not at the end of the load:
    // its records lie among the other old lists' in the heaps of the load before, so they
    // stayed resident while the lists after it were read, and a reload held two loads' records
    // at its height.
    const bool handBack = old.size() >= kHandBackFrom;
    // Freeing 50,000 invoices with their lines took the interface thread a good part of a
    // second; the records are plain values, their texts counted atomically.
    m_retirer.start([old = std::move(old), handBack]() mutable {
        // Emptied by hand, because the captured list would otherwise live until the lambda is
        // destroyed, after the trim, which would then find nothing of it to give back.
        old = QList<T>();
        if (handBack) releaseFreedMemory();
    });
}

QString PublishingProvider::lastLoadError() const
{
    return m_loadFailures.lastText();
}

void PublishingProvider::loadFailed(const QString &list, const std::exception_ptr &error)
{
    m_loadFailures.fail(list, error);
    emit changed();
}

void PublishingProvider::loadSucceeded(const QString &list, ListSignal listChanged)
{
    m_loadFailures.clear(list);
    // The list's own signal goes out before the general one. Without a listChanged, as when the
    // server had nothing new, only changed() is sent.
    if (listChanged) emit(this->*listChanged)();
    emit changed();
}

// The lists a write changed, reloaded; called only while the store lives.
QCoro::Task<void> PublishingProvider::reloadAfterWrite(Reload first, Reload second)
{
    // Signals sent by the first reload, or the wait for it, may see the store destroyed, so it is
    // checked again before the second member call.
    QPointer<PublishingProvider> self(this);
    const std::array<Reload, 2> reloads{first, second};
    // The second reload runs even when the first failed, since each list is independent. An empty
    // second entry ends the loop.
    for (Reload reloadList : reloads) {
        if (!self || !reloadList) co_return;
        try {
            co_await (this->*reloadList)();
        } catch (...) {
            // Kept as the store's load failure by the reload itself.
        }
    }
}

// A write whose store went while it was on its way (a sign-out, the program closing) reloads
// nothing: `write` was started while the store lived, and is awaited here.
QCoro::Task<void> PublishingProvider::writeThenReload(QCoro::Task<void> write, Reload first, Reload second)
{
    QPointer<PublishingProvider> self(this);
    // A refused write throws here, so nothing is reloaded and the caller gets the server's error.
    co_await std::move(write);
    if (self) co_await reloadAfterWrite(first, second);
}

// ---- loading ----

PublishingProvider::ListRead PublishingProvider::failedRead(QPointer<PublishingProvider> self, QString list,
                                                            std::exception_ptr error)
{
    // A failed read is still something to apply: the failure is recorded and rethrown only when
    // its turn comes. In a full load that keeps the failure of a later list from being reported
    // ahead of the lists before it. The exception is passed on even when the store is gone.
    return {[self, list, error] {
                if (self) self->loadFailed(list, error);
                std::rethrow_exception(error);
            },
            true};
}

template <typename T, typename Assign>
QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readHeldList(QString list,
                                                                           QCoro::Task<ListAnswer<T>> request,
                                                                           Assign assign, ListSignal listChanged)
{
    // Checked again inside the returned lambda, because apply() may run long after the read ended.
    // The assign functions use the store directly and rely on that check.
    QPointer<PublishingProvider> self(this);
    std::exception_ptr error;
    try {
        // Shared, so that the read can be copied; applied once.
        auto answer = std::make_shared<ListAnswer<T>>(co_await std::move(request));
        co_return ListRead{[self, list, answer, assign, listChanged] {
            if (!self) return;
            if (!answer->records) {
                // Unchanged on the server: the list held stays, and nothing is redrawn.
                self->loadSucceeded(list);
                return;
            }
            try {
                assign(std::move(*answer->records));
            } catch (...) {
                // The list may no longer match the validator kept for it. Without one, the next
                // read cannot be answered with "unchanged" on the strength of records that were
                // not put in place.
                self->m_validators.remove(list);
                self->loadFailed(list, std::current_exception());
                throw;
            }
            // Kept only after the records are in place, so that the validator describes the list
            // held. Stored earlier, a failed assignment could leave an old list that the server
            // then calls unchanged.
            self->m_validators.insert(list, std::move(answer->validator));
            self->loadSucceeded(list, listChanged);
        }};
    } catch (...) {
        error = std::current_exception();
    }
    co_return failedRead(self, list, error);
}

QCoro::Task<void> PublishingProvider::applied(QCoro::Task<ListRead> read)
{
    // A failed read does not throw here but in apply(), after the failure was recorded. The fetch
    // methods are thus a read applied at once, and their callers still get the exception.
    const ListRead done = co_await std::move(read);
    done.apply();
}

// The lists of a full load, in the order they are applied: a list is put in place once every
// list before it is, and the first that fails leaves those after it as they were.
const std::array<PublishingProvider::Read, PublishingProvider::kFullLoadLists> PublishingProvider::kFullLoad{
    &PublishingProvider::readCategories,        &PublishingProvider::readBooks,
    &PublishingProvider::readClients,           &PublishingProvider::readSales,
    &PublishingProvider::readReturns,           &PublishingProvider::readQuotations,
    &PublishingProvider::readPackingLists,      &PublishingProvider::readPurchaseInvoices,
    &PublishingProvider::readPurchaseReturns,   &PublishingProvider::readClientTransactions,
    &PublishingProvider::readHouseTransactions,
};

// What the lanes of one full load share. It is held by shared pointer, so a lane that wakes after
// the store is gone still finds it.
struct PublishingProvider::FullLoad
{
    // The requests of each connection, as indexes into kFullLoad: the three long answers one
    // after another on one, the short lists on the other. One long answer is held at a time
    // (the peak memory of a load), and its decode on the pool overlaps the other fetches.
    static inline const std::vector<std::vector<int>> kLanes{{3, 7, 9}, {0, 1, 2, 4, 5, 6, 8, 10}};
    // Which entry of kLanes the next lane to start takes.
    size_t lanesStarted = 0;
    // Lists from this index on are neither requested nor applied: one before them failed.
    int end = kFullLoadLists;
    // The lists below this index have had their turn. A list that arrives early waits in reads
    // until the count reaches it.
    int nextApplied = 0;
    std::array<std::optional<ListRead>, kFullLoadLists> reads;
};

QCoro::Task<void> PublishingProvider::init()
{
    QPointer<PublishingProvider> self(this);
    m_isLoading = true;
    emit changed();
    // Every list is replaced below: the lists of the load before are then the only records
    // in the other set's heaps.
    ListReaders::turnListReaders();
    // A state of its own for each load, so the progress of one run does not mix with another's.
    auto load = std::make_shared<FullLoad>();
    // Each lane a connection of its own, each answer decoded on the pool while the other
    // lane's answers arrive.
    std::vector<QCoro::Task<void>> lanes;
    // Each call starts its lane at once and runs it to its first wait, so both lanes are under way
    // before the loop below waits for either.
    for (size_t i = 0; i < FullLoad::kLanes.size(); ++i)
        lanes.push_back(loadLane(load));
    for (QCoro::Task<void> &lane : lanes)
        co_await lane;
    // The store went while the lanes ran: neither its members nor its signals may be used any
    // more.
    if (!self) co_return;
    // Lists read after one before them failed are dropped unseen, off the interface thread.
    m_retirer.start([load = std::move(load)]() mutable { load.reset(); });
    m_isLoading = false;
    // A full load frees the lists it replaced only once the new ones are read, so both were
    // held at once; the allocator keeps such freed pages unless asked, and the process would
    // stay at that height (and climb a little more) after every reload.
    m_retirer.start(releaseFreedMemory);
    emit changed();
}

QCoro::Task<void> PublishingProvider::loadLane(std::shared_ptr<FullLoad> load)
{
    QPointer<PublishingProvider> self(this);
    // The counter moves before the first wait, so the first call takes the lane 3, 7, 9 and the
    // second takes 0, 1, 2 and so on. The lists within a lane are requested one after another.
    for (const int index : FullLoad::kLanes.at(load->lanesStarted++)) {
        // Asked before each request, since the other lane may have failed meanwhile: when list 1
        // fails, end becomes 2 and a lane about to read list 7 stops.
        if (index >= load->end) break;
        ListRead read = co_await (this->*kFullLoad.at(size_t(index)))();
        if (!self) co_return;
        // One past the failed list, so that its own apply() still runs and records the failure.
        // The minimum matters when both lanes fail: with list 1 failed, end is 2, and a failure of
        // list 3 arriving later must not raise it to 4.
        if (read.failed) load->end = std::min(load->end, index + 1);
        load->reads.at(size_t(index)) = std::move(read);
        applyReadLists(*load);
        // Applying emits signals, and a receiver may have destroyed the store.
        if (!self) co_return;
    }
}

void PublishingProvider::applyReadLists(FullLoad &load)
{
    // Applies as far as the lists arrived without a gap. If the sales (3) come first, nothing
    // happens; when 0, 1 and 2 are in as well, the round that applies 2 goes on with 3.
    while (load.nextApplied < load.end && load.reads.at(load.nextApplied)) {
        // Taken out of its slot and counted before it is applied, so the records are not held
        // twice over and a list that throws counts as done.
        const ListRead read = *std::exchange(load.reads.at(load.nextApplied), std::nullopt);
        ++load.nextApplied;
        try {
            read.apply();
        } catch (...) {
            logFailure(QStringLiteral("Error initializing PublishingProvider: "), std::current_exception());
            // Needed as well as the limit set in loadLane, because a list that was read well can
            // still fail while it is put in place. If that is list 4, nextApplied is already 5,
            // and nothing from 5 on is applied.
            load.end = load.nextApplied;
        }
    }
}

// The pattern of most reads here: one key names the list for its validator and its load failure,
// the request carries what held() gives for that key, and the lambda says which member the records
// replace. The key must be the same in all three uses.
QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readCategories()
{
    const QString list = QStringLiteral("categories");
    return readHeldList(
        list, ApiService::getCategories(held(list)),
        [this](QList<BookCategory> v) { replaceList(m_categories, std::move(v)); },
        &PublishingProvider::categoriesChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readBooks()
{
    const QString list = QStringLiteral("books");
    return readHeldList(
        list, ApiService::getBooks(held(list)), [this](QList<PublishingBook> v) { replaceList(m_books, std::move(v)); },
        &PublishingProvider::booksChanged);
}

// One read for two lists, each with its own validator but with a single failure entry, "clients".
// The suppliers are requested only after the clients arrived, and neither list is touched before
// apply().
QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readClients()
{
    const QString list = QStringLiteral("clients");
    const QString supplierList = QStringLiteral("suppliers");
    QPointer<PublishingProvider> self(this);
    std::exception_ptr error;
    auto clients = std::make_shared<ListAnswer<PublishingClient>>();
    try {
        *clients = co_await ApiService::getClients(false, held(list));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) co_return failedRead(self, list, error);
    // The store went while the clients were read: the suppliers' validator went with it.
    if (!self) co_return ListRead{[] {}};
    // A list the server says is unchanged stays as held, unannounced.
    const auto putClients = [clients, list](PublishingProvider &store) {
        // Each half is put in place only if the server sent records for it, so the clients can
        // change while the suppliers stay, and the reverse.
        if (!clients->records) return;
        store.replaceList(store.m_clients, std::move(*clients->records));
        store.m_validators.insert(list, std::move(clients->validator));
        emit store.clientsChanged();
    };
    try {
        auto suppliers =
            std::make_shared<ListAnswer<PublishingClient>>(co_await ApiService::getClients(true, held(supplierList)));
        co_return ListRead{[self, list, supplierList, suppliers, putClients] {
            if (!self) return;
            putClients(*self);
            if (suppliers->records) {
                self->replaceList(self->m_suppliers, std::move(*suppliers->records));
                self->m_validators.insert(supplierList, std::move(suppliers->validator));
                emit self->suppliersChanged();
            }
            // No list signal is passed, because each list that changed has already announced
            // itself above.
            self->loadSucceeded(list);
        }};
    } catch (...) {
        error = std::current_exception();
    }
    // The clients stand when only the suppliers failed.
    co_return ListRead{[self, list, putClients, error] {
                           // The clients go in place before the failure is recorded and thrown, so
                           // listeners called by loadFailed already see the new ones. The
                           // suppliers keep their old records and their old validator.
                           if (self) {
                               putClients(*self);
                               self->loadFailed(list, error);
                           }
                           std::rethrow_exception(error);
                       },
                       true};
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readSales()
{
    const QString list = QStringLiteral("sales");
    return readHeldList(
        list, ApiService::getSalesInvoices(held(list)),
        [this](QList<PublishingSalesInvoice> v) { replaceList(m_salesInvoices, std::move(v)); },
        &PublishingProvider::salesInvoicesChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readReturns()
{
    const QString list = QStringLiteral("returns");
    return readHeldList(
        list, ApiService::getSalesReturns(held(list)),
        [this](QList<PublishingSalesReturn> v) { replaceList(m_salesReturns, std::move(v)); },
        &PublishingProvider::salesReturnsChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readQuotations()
{
    const QString list = QStringLiteral("quotations");
    return readHeldList(
        list, ApiService::loadQuotations(held(list)),
        [this](QList<PublishingQuotation> v) { replaceList(m_quotations, std::move(v)); },
        &PublishingProvider::quotationsChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readPackingLists()
{
    const QString list = QStringLiteral("packingLists");
    return readHeldList(
        list, ApiService::loadPackingLists(held(list)),
        [this](QList<PackingList> v) { replaceList(m_packingLists, std::move(v)); },
        &PublishingProvider::packingListsChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readPurchaseInvoices()
{
    const QString list = QStringLiteral("purchaseInvoices");
    return readHeldList(
        list, ApiService::getPurchaseInvoices(held(list)),
        [this](QList<PublishingPurchaseInvoice> v) { replaceList(m_purchaseInvoices, std::move(v)); },
        &PublishingProvider::purchaseInvoicesChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readPurchaseReturns()
{
    const QString list = QStringLiteral("purchaseReturns");
    return readHeldList(
        list, ApiService::getPurchaseReturns(held(list)),
        [this](QList<PublishingPurchaseReturn> v) { replaceList(m_purchaseReturns, std::move(v)); },
        &PublishingProvider::purchaseReturnsChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readClientTransactions()
{
    const QString list = QStringLiteral("clientTransactions");
    return readHeldList(
        list, ApiService::getClientTransactions(held(list)),
        [this](QList<PublishingTransaction> v) { replaceList(m_clientTransactions, std::move(v)); },
        &PublishingProvider::clientTransactionsChanged);
}

QCoro::Task<PublishingProvider::ListRead> PublishingProvider::readHouseTransactions()
{
    const QString list = QStringLiteral("houseTransactions");
    return readHeldList(
        list, ApiService::getHouseTransactions(held(list)),
        [this](QList<HouseTransaction> v) { replaceList(m_houseTransactions, std::move(v)); },
        &PublishingProvider::houseTransactionsChanged);
}

// This and the fetches below it are what writes name as their reloads. Used alone, each replaces
// its list as soon as it is read and throws if the read fails.
QCoro::Task<void> PublishingProvider::fetchCategories()
{
    return applied(readCategories());
}
QCoro::Task<void> PublishingProvider::fetchBooks()
{
    return applied(readBooks());
}
QCoro::Task<void> PublishingProvider::fetchClients()
{
    return applied(readClients());
}
QCoro::Task<void> PublishingProvider::fetchSales()
{
    return applied(readSales());
}
QCoro::Task<void> PublishingProvider::fetchReturns()
{
    return applied(readReturns());
}
QCoro::Task<void> PublishingProvider::fetchQuotations()
{
    return applied(readQuotations());
}
QCoro::Task<void> PublishingProvider::fetchPackingLists()
{
    return applied(readPackingLists());
}
QCoro::Task<void> PublishingProvider::fetchPurchaseInvoices()
{
    return applied(readPurchaseInvoices());
}
QCoro::Task<void> PublishingProvider::fetchPurchaseReturns()
{
    return applied(readPurchaseReturns());
}
QCoro::Task<void> PublishingProvider::fetchClientTransactions()
{
    return applied(readClientTransactions());
}
QCoro::Task<void> PublishingProvider::fetchHouseTransactions()
{
    return applied(readHouseTransactions());
}

// Not among the lists of the full load: the bank rows stay empty until this is called, directly or
// as the reload after a bank write.
QCoro::Task<void> PublishingProvider::fetchBankTransactions()
{
    const QString list = QStringLiteral("bankTransactions");
    return applied(readHeldList(
        list, ApiService::getAccountStatement(kBankAccountId, held(list)),
        [this](QList<BankStatementRow> rows) { replaceList(m_bankTransactions, std::move(rows)); },
        &PublishingProvider::bankTransactionsChanged));
}

// ---- next document numbers ----

QCoro::Task<int> PublishingProvider::getNextInvoiceNumber()
{
    // Asked from the server each time, as are the other document numbers below; the store does not
    // count from its own lists, which may be behind.
    co_return co_await ApiService::getNextSalesInvoiceNumber();
}

QCoro::Task<int> PublishingProvider::getNextReturnNumber()
{
    co_return co_await ApiService::getNextSalesReturnNumber();
}

QCoro::Task<int> PublishingProvider::getNextQuotationNumber()
{
    co_return co_await ApiService::getNextQuotationNumber();
}

QCoro::Task<int> PublishingProvider::getNextPackingNumber()
{
    co_return co_await ApiService::getNextPackingNumber();
}

QCoro::Task<int> PublishingProvider::getNextPurchaseInvoiceNumber()
{
    co_return co_await ApiService::getNextPurchaseInvoiceNumber();
}

QCoro::Task<int> PublishingProvider::getNextPurchaseReturnNumber()
{
    co_return co_await ApiService::getNextPurchaseReturnNumber();
}

// ---- catalogue ----

QCoro::Task<std::optional<QString>> PublishingProvider::addPublishingBook(PublishingBook book)
{
    // A returned message means the book was refused here and nothing was sent. No message means
    // the server accepted it, and a server failure is thrown. The other methods that return an
    // optional text follow the same rule.
    if (auto message = validateBook(book)) co_return message;
    co_await writeThenReload(ApiService::saveBook(book), &PublishingProvider::fetchBooks);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PublishingProvider::updatePublishingBook(PublishingBook book)
{
    if (auto message = validateBook(book, true)) co_return message;
    co_await writeThenReload(ApiService::updateBook(book), &PublishingProvider::fetchBooks);
    co_return std::nullopt;
}

QCoro::Task<void> PublishingProvider::deletePublishingBook(QString id)
{
    co_await writeThenReload(ApiService::deleteBook(id), &PublishingProvider::fetchBooks);
}

// Deletes one book after another and goes on past failures. With 10 books of which the fourth and
// seventh fail, total is 10, failed is 2 and firstError is the text of the fourth. If the list
// itself cannot be read, the exception goes to the caller and nothing is deleted.
QCoro::Task<DeleteAllBooksResult> PublishingProvider::deleteAllBooks()
{
    QPointer<PublishingProvider> self(this);
    // The server's current list, not ours: books added elsewhere go too.
    const QList<PublishingBook> serverBooks = co_await ApiService::getBooks();
    DeleteAllBooksResult result;
    result.total = int(serverBooks.size());
    for (const PublishingBook &book : serverBooks) {
        try {
            co_await ApiService::deleteBook(book.id);
        } catch (...) {
            const QString text = logFailure(QStringLiteral("Error deleting book ") + book.id + QStringLiteral(": "),
                                            std::current_exception());
            if (result.failed == 0) result.firstError = text;
            ++result.failed;
        }
    }
    // The deletions above run to the end even when the store is gone, as they use none of its
    // members; only the reload needs it.
    if (self) co_await reloadAfterWrite(&PublishingProvider::fetchBooks);
    co_return result;
}

QCoro::Task<void> PublishingProvider::addCategory(QString name)
{
    QPointer<PublishingProvider> self(this);
    // The id stays under the name until the server accepts the category, so a retry after a
    // failure sends the same id again, not a second category under a new one. The reference is
    // used only before the wait, because another call may change the container meanwhile.
    QString &pending = m_pendingCategoryIds[name];
    if (pending.isEmpty()) pending = newId();
    const BookCategory category{pending, name};
    co_await ApiService::addCategory(category);
    if (!self) co_return;
    m_pendingCategoryIds.remove(name);
    co_await reloadAfterWrite(&PublishingProvider::fetchCategories);
}

QCoro::Task<void> PublishingProvider::updateCategory(QString id, QString name)
{
    // The server renames the category on its books too.
    co_await writeThenReload(ApiService::updateCategory(id, name), &PublishingProvider::fetchCategories,
                             &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::deleteCategory(QString id)
{
    co_await writeThenReload(ApiService::deleteCategory(id), &PublishingProvider::fetchCategories);
}

QCoro::Task<void> PublishingProvider::bulkUpdatePublishingBookPrices(BookPriceUpdate update)
{
    // Only the conditions and the amount are sent. No price is computed here, so the books have to
    // be read again to show the new ones.
    const JsonWrite::Object body{
        {QStringLiteral("method"), update.method},       {QStringLiteral("amount"), update.amount},
        {QStringLiteral("type"), update.type},           {QStringLiteral("categoryId"), update.categoryId},
        {QStringLiteral("author"), update.author},       {QStringLiteral("year"), update.year},
        {QStringLiteral("publisher"), update.publisher},
    };
    co_await writeThenReload(ApiService::bulkUpdateBookPrices(body), &PublishingProvider::fetchBooks);
}

// Fills in the category and publisher ids of a book that has only their names, creating whichever
// is missing. It changes the caller's book through the reference, so the caller must keep that
// book alive until the task ends. False means only that the store went; failures are thrown.
QCoro::Task<bool> PublishingProvider::placeImportedBook(PublishingBook &book)
{
    QPointer<PublishingProvider> self(this);
    const QString category = book.categoryName.value_or(QString());
    std::optional<QString> categoryId = BookImport::categoryIdFor(category, m_categories);
    if (!categoryId) {
        // The prefix keeps a category and a publisher of the same name under different keys, and
        // so apart in the ids given out.
        const BookCategory created{m_bookImportIds.idFor(QStringLiteral("category\n") + category), category};
        co_await ApiService::addCategory(created);
        if (!self) co_return false;
        // Read again before the next row: if three rows name the same new category, the first
        // creates it and the other two find it in m_categories. The publishers below work the same
        // way.
        co_await fetchCategories();
        if (!self) co_return false;
        categoryId = created.id;
    }
    book.categoryId = categoryId;
    // A book without a publisher is complete at this point, and no client is created for it.
    if (!BookImport::hasPublisher(book.publisherName)) co_return true;
    std::optional<QString> publisherId = BookImport::publisherIdFor(*book.publisherName, m_clients);
    if (!publisherId) {
        PublishingClient client;
        client.id = m_bookImportIds.idFor(QStringLiteral("publisher\n") + *book.publisherName);
        // Only the name comes from the book; the manager and the mobile are fixed texts.
        client.companyName = *book.publisherName;
        client.managerName = QStringLiteral("مستورد من إكسيل");
        client.mobile1 = QStringLiteral("00000000000");
        co_await ApiService::addClient(client);
        if (!self) co_return false;
        co_await fetchClients();
        if (!self) co_return false;
        publisherId = client.id;
    }
    book.publisherId = publisherId;
    co_return true;
}

// Checks all rows first and writes only if none has an error, so a faulty row stops the import
// before anything reaches the server. The writes then go one by one and stop at the first failure,
// without undoing those before it.
QCoro::Task<BookImportResult> PublishingProvider::bulkAddBooks(QList<ImportRows::Row> rows, bool mayAddCategory,
                                                               bool mayAddClient)
{
    QPointer<PublishingProvider> self(this);
    m_isLoading = true;
    emit changed();
    // Each way out with the store alive must call this, or the store would go on showing that it
    // is loading.
    const auto finish = [self] {
        if (!self) return;
        self->m_isLoading = false;
        emit self->changed();
    };

    // The id is looked up by the book's content. The ids are marked done only after the last row
    // is written, so an import that stopped halfway does not reach that point before it is run
    // again.
    const BookImport::IdFor idFor = [this](const PublishingBook &book) {
        return m_bookImportIds.idFor(ImportIds::keyOf(book.toMap()));
    };
    BookImport::Checked checked = BookImport::check(rows, m_books, idFor);
    if (checked.errors.isEmpty())
        checked.errors =
            BookImport::rightsErrors(checked.pending, m_categories, m_clients, mayAddCategory, mayAddClient);
    if (!checked.errors.isEmpty()) {
        finish();
        co_return BookImportResult{.errors = checked.errors};
    }

    int written = 0;
    // Set before the row's category and publisher are handled, so a failure in creating either is
    // also reported under that row.
    const BookImport::Pending *current = nullptr;
    QString failure;
    try {
        for (const BookImport::Pending &pending : checked.pending) {
            current = &pending;
            // A copy, because placing the book changes its ids while the checked rows stay
            // constant.
            PublishingBook book = pending.book;
            const bool placed = co_await placeImportedBook(book);
            if (!self || !placed) co_return {};
            co_await ApiService::saveBook(book);
            if (!self) co_return {};
            ++written;
        }
        m_bookImportIds.done();
        co_await fetchBooks();
    } catch (...) {
        // Only the text is kept here; the reload has to wait until after the handler, since the
        // language does not allow co_await inside one.
        failure = logFailure(QStringLiteral("Error bulk adding books: "), std::current_exception());
    }
    if (!self) co_return {};
    if (failure.isEmpty()) {
        finish();
        co_return {};
    }
    // What was written stays on the server: show it, and say where the import stopped.
    if (written > 0 || current) co_await reloadAfterWrite(&PublishingProvider::fetchBooks);
    if (!self) co_return {};
    finish();
    BookImportResult result{.errors = {QStringLiteral("حدث خطأ أثناء معالجة الملف: ") + failure},
                            .saved = written,
                            .total = int(checked.pending.size())};
    // If the third of five rows fails, saved is 2, total is 5 and stoppedAt names the third row.
    // If all five were written and only the reading of the list failed, written equals the total
    // and no row is named.
    if (current && written < checked.pending.size())
        result.stoppedAt = ImportRows::rowLabel(current->sheet, current->rowNumber);
    co_return result;
}

// ---- parties ----

QCoro::Task<std::optional<QString>> PublishingProvider::addPublishingClient(NewPublishingClient values)
{
    if (auto message = validateClient(values.companyName, values.isSupplier)) co_return message;
    const PublishingClient client{
        .id = values.id.isEmpty() ? newId() : values.id,
        .companyName = values.companyName,
        .managerName = values.managerName,
        .address = values.address,
        .landline = values.landline,
        .mobile1 = values.mobile1,
        .isWhatsApp1 = values.isWhatsApp1,
        .mobile2 = values.mobile2,
        .isWhatsApp2 = values.isWhatsApp2,
        .isSupplier = values.isSupplier,
    };
    // Right for a supplier too, as fetchClients reads both lists.
    co_await writeThenReload(ApiService::addClient(client), &PublishingProvider::fetchClients);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> PublishingProvider::updatePublishingClient(PublishingClient client)
{
    // The party's own id is passed along so that keeping its name does not count as a clash with
    // itself.
    if (auto message = validateClient(client.companyName, client.isSupplier, client.id)) co_return message;
    co_await writeThenReload(ApiService::updateClient(client), &PublishingProvider::fetchClients);
    co_return std::nullopt;
}

// Plans the whole import against the clients or the suppliers held, and sends nothing if the plan
// has errors. Then it adds the parties one by one up to the first failure. The reload follows in
// both cases, because parties saved before a failure are on the server.
QCoro::Task<PartyImportResult> PublishingProvider::bulkAddClients(QList<QVariantMap> rows, bool isSupplier)
{
    QPointer<PublishingProvider> self(this);
    m_isLoading = true;
    emit changed();
    const Parties::IdFor idFor = [this](const PublishingClient &party) {
        return m_partyImportIds.idFor(ImportIds::keyOf(party.toMap()));
    };
    const Parties::ImportPlan plan = Parties::planImport(rows, isSupplier ? m_suppliers : m_clients, isSupplier, idFor);
    PartyImportResult answer{.errors = plan.errors, .total = int(plan.entries.size())};
    if (answer.errors.isEmpty()) {
        try {
            for (const PublishingClient &party : plan.entries) {
                auto adding = ApiService::addClient(party);
                co_await adding;
                // Raised only after the server accepted the party, so it is also the index of the
                // one being sent. If the third fails, saved is 2 and plan.rows.value(2) below is
                // the number of its row.
                ++answer.saved;
            }
            if (self) m_partyImportIds.done();
        } catch (const std::exception &e) {
            qDebug().noquote() << "Error bulk adding clients:" << e.what();
            // The row that failed and why; those saved before it stay on the server and show
            // in the lists.
            answer.errors << QStringLiteral("الصف %1: ").arg(plan.rows.value(answer.saved)) + errorText(e);
        }
        // The sending does not stop when the store goes, so the store is checked before each later
        // use of its members.
        if (self) {
            auto reloading = reloadAfterWrite(&PublishingProvider::fetchClients);
            co_await reloading;
        }
    }
    if (!self) co_return answer;
    m_isLoading = false;
    emit changed();
    co_return answer;
}

QCoro::Task<void> PublishingProvider::deletePublishingClient(QString id)
{
    co_await writeThenReload(ApiService::deleteClient(id), &PublishingProvider::fetchClients);
}

// ---- documents ----

QCoro::Task<void> PublishingProvider::addPublishingInvoice(PublishingSalesInvoice invoice)
{
    // Sales and purchase documents, returns included, reload the books as their second list, on
    // saving and on deleting alike. Quotations and packing lists further down reload only
    // themselves.
    co_await writeThenReload(ApiService::saveSalesInvoice(invoice, invoice.items), &PublishingProvider::fetchSales,
                             &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::deletePublishingInvoice(QString id)
{
    co_await writeThenReload(ApiService::deleteSalesInvoice(id), &PublishingProvider::fetchSales,
                             &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::addPublishingReturn(PublishingSalesReturn salesReturn)
{
    co_await writeThenReload(ApiService::saveSalesReturn(salesReturn, salesReturn.items),
                             &PublishingProvider::fetchReturns, &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::deletePublishingReturn(QString id)
{
    co_await writeThenReload(ApiService::deleteSalesReturn(id), &PublishingProvider::fetchReturns,
                             &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::addPurchaseInvoice(PublishingPurchaseInvoice invoice)
{
    co_await writeThenReload(ApiService::savePurchaseInvoice(invoice, invoice.items),
                             &PublishingProvider::fetchPurchaseInvoices, &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::deletePurchaseInvoice(QString id)
{
    co_await writeThenReload(ApiService::deletePurchaseInvoice(id), &PublishingProvider::fetchPurchaseInvoices,
                             &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::addPurchaseReturn(PublishingPurchaseReturn purchaseReturn)
{
    co_await writeThenReload(ApiService::savePurchaseReturn(purchaseReturn, purchaseReturn.items),
                             &PublishingProvider::fetchPurchaseReturns, &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::deletePurchaseReturn(QString id)
{
    co_await writeThenReload(ApiService::deletePurchaseReturn(id), &PublishingProvider::fetchPurchaseReturns,
                             &PublishingProvider::fetchBooks);
}

QCoro::Task<void> PublishingProvider::addPublishingQuotation(PublishingQuotation quotation)
{
    // The lines travel beside the document, each carrying its id. No id is made here, so the
    // quotation must arrive with one; the same holds for its update and for packing lists.
    const QList<JsonWrite::Object> lines = lineMaps(quotation.items, quotation.id);
    co_await writeThenReload(ApiService::saveQuotation(quotation.toJson(), lines),
                             &PublishingProvider::fetchQuotations);
}

QCoro::Task<void> PublishingProvider::updatePublishingQuotation(PublishingQuotation quotation)
{
    const QList<JsonWrite::Object> lines = lineMaps(quotation.items, quotation.id);
    co_await writeThenReload(ApiService::updateQuotation(quotation.toJson(), lines),
                             &PublishingProvider::fetchQuotations);
}

QCoro::Task<void> PublishingProvider::deletePublishingQuotation(QString id)
{
    co_await writeThenReload(ApiService::deleteQuotation(id), &PublishingProvider::fetchQuotations);
}

QCoro::Task<void> PublishingProvider::addPackingList(PackingList packingList)
{
    const QList<JsonWrite::Object> lines = lineMaps(packingList.items, packingList.id);
    co_await writeThenReload(ApiService::savePackingList(packingList.toJson(), lines),
                             &PublishingProvider::fetchPackingLists);
}

QCoro::Task<void> PublishingProvider::deletePackingList(QString id)
{
    co_await writeThenReload(ApiService::deletePackingList(id), &PublishingProvider::fetchPackingLists);
}

// ---- treasury and bank ----

QCoro::Task<void> PublishingProvider::addHouseTransaction(HouseTransaction transaction)
{
    co_await writeThenReload(ApiService::addHouseTransaction(transaction), &PublishingProvider::fetchHouseTransactions);
}

QCoro::Task<void> PublishingProvider::updateHouseTransaction(HouseTransaction transaction)
{
    co_await writeThenReload(ApiService::updateHouseTransaction(transaction),
                             &PublishingProvider::fetchHouseTransactions);
}

QCoro::Task<void> PublishingProvider::deleteHouseTransaction(QString id)
{
    QPointer<PublishingProvider> self(this);
    co_await ApiService::deleteHouseTransaction(id);
    if (!self) co_return;
    // Unlike adding or changing, deleting also reloads the client transactions, so that an entry
    // which went along with the deleted one does not stay on show.
    co_await reloadAfterWrite(&PublishingProvider::fetchHouseTransactions,
                              &PublishingProvider::fetchClientTransactions);
    // A last notice once both lists have settled; those sent by the reloads themselves come while
    // the second may still be on its way.
    if (self) emit changed();
}

QCoro::Task<void> PublishingProvider::addBankDirectTransaction(BankDirectTransaction transaction)
{
    // The id is made before the request, with a prefix that sets these entries apart from the bare
    // ids made elsewhere here. An id given by the caller is kept.
    if (transaction.id.isEmpty()) transaction.id = QStringLiteral("bank_") + newId();
    co_await writeThenReload(ApiService::addBankDirectTransaction(std::move(transaction)),
                             &PublishingProvider::fetchBankTransactions);
}

QCoro::Task<void> PublishingProvider::updateBankDirectTransaction(QString id, BankDirectTransaction transaction)
{
    co_await writeThenReload(ApiService::updateBankDirectTransaction(id, std::move(transaction)),
                             &PublishingProvider::fetchBankTransactions);
}

QCoro::Task<void> PublishingProvider::deleteBankDirectTransaction(QString id)
{
    co_await writeThenReload(ApiService::deleteBankDirectTransaction(id), &PublishingProvider::fetchBankTransactions);
}

// ---- checks and figures ----

std::optional<QString> PublishingProvider::validateBook(const PublishingBook &book, bool isUpdate) const
{
    return RecordRules::validateBook(book, m_books, isUpdate);
}

std::optional<QString> PublishingProvider::validateClient(const QString &companyName, bool isSupplier,
                                                          const std::optional<QString> &excludeId) const
{
    // A name is compared only with parties of its own kind, so a client and a supplier may share
    // one. The check knows only the lists held, not what was added elsewhere since.
    return RecordRules::validateClient(companyName, isSupplier, isSupplier ? m_suppliers : m_clients, excludeId);
}

double PublishingProvider::bankBalance() const
{
    // Worked out from the rows held at each call, so it is only as fresh as the last
    // fetchBankTransactions.
    return BankStatement::bankBalance(m_bankTransactions);
}

// ---- quotation conversion ----

QCoro::Task<void> PublishingProvider::convertQuotationToInvoice(PublishingQuotation quotation, bool isCash,
                                                                QString paymentSource)
{
    QPointer<PublishingProvider> self(this);
    // The steps must keep this order: number, invoice, mark. The quotation is marked only when its
    // invoice is on the server, so a failure in between leaves it unmarked and the conversion can
    // be run again.
    const int number = co_await getNextInvoiceNumber();
    const PublishingSalesInvoice invoice =
        SalesDocuments::invoiceFromQuotation(quotation, number, Clock::today(), isCash, paymentSource, newId, m_books);
    // Carried out of the handler because the check that follows has to await the server, which a
    // catch block cannot do.
    std::exception_ptr failure;
    try {
        co_await addPublishingInvoice(invoice);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Refused because an earlier run saved this very invoice (its id is taken): go on
        // to the mark. Any other refusal ends the conversion.
        bool alreadySaved = false;
        try {
            // The server's list is searched, not the one held, which may not yet show an invoice
            // saved by the earlier run.
            const QList<PublishingSalesInvoice> onServer = co_await ApiService::getSalesInvoices();
            alreadySaved = std::any_of(onServer.cbegin(), onServer.cend(),
                                       [&](const PublishingSalesInvoice &i) { return i.id == invoice.id; });
        } catch (...) {}
        // A failed look-up counts as not saved. The caller gets the original refusal, which says
        // more than the error of the look-up.
        if (!alreadySaved) std::rethrow_exception(failure);
        // The refused write skipped its own reload, so the invoice saved earlier is brought into
        // the lists here.
        if (self) co_await reloadAfterWrite(&PublishingProvider::fetchSales, &PublishingProvider::fetchBooks);
    }
    // If this fails, the exception reaches the caller while the invoice stays saved; a second run
    // is the case handled above.
    co_await ApiService::markQuotationAsConverted(quotation.id);
    if (self) co_await reloadAfterWrite(&PublishingProvider::fetchQuotations);
}
