#pragma once
// The shared store of the business lists. Every write sends one request and then reloads,
// from the server, the lists it changed; lists are replaced whole, never patched.
//
// A write succeeds when its request succeeded: a reload failing after it is kept as the
// store's load failure (lastLoadError) instead of reaching the writer, so a saved record is
// never reported as unsaved. Failed loads are kept the same way, so that an unreachable
// server does not look like an empty business.
#include "domain/import_rows.h"
#include "models/bank_statement_row.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"
#include "providers/load_failures.h"
#include "services/api_transport.h"
#include "utils/record_id.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// Outcome of deleting every book: the books that could not be deleted are counted, and the
// first failure's text is kept for the screen.
struct DeleteAllBooksResult
{
    int total = 0;
    int failed = 0;
    QString firstError{};
};

// Outcome of a spreadsheet import of parties: the rows' errors (then nothing was sent), or
// the row at which the server refused or the request failed, with the reason, and how many
// were saved before it (those stay). No error: every row was saved.
struct PartyImportResult
{
    QStringList errors{};
    int saved = 0;
    int total = 0; // the rows that were to be saved
};

// Outcome of a spreadsheet import of books: the rows' errors (then nothing was sent), or
// the failure that stopped the writing, with how many books were saved before it (those stay)
// and the row it stopped at. No error: every book was saved.
struct BookImportResult
{
    QStringList errors{};
    int saved = 0;
    int total = 0; // the books that were to be saved
    QString stoppedAt{}; // the sheet and row of the book being saved when it failed
};

// The values of a new client or supplier (addPublishingClient).
struct NewPublishingClient
{
    QString companyName{};
    QString managerName{};
    std::optional<QString> address{};
    std::optional<QString> landline{};
    QString mobile1{};
    bool isWhatsApp1 = false;
    std::optional<QString> mobile2{};
    bool isWhatsApp2 = false;
    bool isSupplier = false;
    // The id to create it under (kept by a form until its save succeeds); empty: a new one.
    QString id{};
};

// A bulk price change; the server computes the new prices. A scope left as none is sent as
// null and means "all".
struct BookPriceUpdate
{
    QString method{}; // "fixed" or "percentage"
    double amount = 0;
    QString type{}; // "increase" or "decrease"
    std::optional<QString> categoryId{};
    std::optional<QString> author{};
    std::optional<QString> year{};
    std::optional<QString> publisher{};
};

class PublishingProvider : public QObject
{
    Q_OBJECT
public:
    // Starts the full load without waiting for it.
    explicit PublishingProvider(QObject *parent = nullptr);
    ~PublishingProvider() override;

    const QList<BookCategory> &categories() const { return m_categories; }
    const QList<PublishingBook> &books() const { return m_books; }
    const QList<PublishingClient> &clients() const { return m_clients; }
    const QList<PublishingClient> &suppliers() const { return m_suppliers; }
    const QList<PublishingSalesInvoice> &salesInvoices() const { return m_salesInvoices; }
    const QList<PublishingSalesReturn> &salesReturns() const { return m_salesReturns; }
    const QList<PublishingQuotation> &quotations() const { return m_quotations; }
    const QList<PackingList> &packingLists() const { return m_packingLists; }
    const QList<PublishingPurchaseInvoice> &purchaseInvoices() const { return m_purchaseInvoices; }
    const QList<PublishingPurchaseReturn> &purchaseReturns() const { return m_purchaseReturns; }
    const QList<PublishingTransaction> &clientTransactions() const { return m_clientTransactions; }
    const QList<HouseTransaction> &houseTransactions() const { return m_houseTransactions; }
    // The bank account's statement rows, in the server's order.
    const QList<BankStatementRow> &bankTransactions() const { return m_bankTransactions; }
    // A full load is running.
    bool isLoading() const { return m_isLoading; }

    // The text of the most recent load failure whose list has not loaded since; empty when
    // every list loaded. The frame shows it with a retry action.
    QString lastLoadError() const;
    bool hasLoadError() const { return !m_loadFailures.isEmpty(); }

    // ---- loading ----
    // The full load: every list but the bank rows, a few requested at once; the lists are
    // replaced and announced in a fixed order, each as soon as it and those before it are
    // read. The first to fail is kept as its load failure and written to the debug console;
    // the lists after it are left as they were.
    QCoro::Task<void> init();
    QCoro::Task<void> fetchCategories();
    QCoro::Task<void> fetchBooks();
    QCoro::Task<void> fetchClients();
    QCoro::Task<void> fetchSales();
    QCoro::Task<void> fetchReturns();
    QCoro::Task<void> fetchQuotations();
    QCoro::Task<void> fetchPackingLists();
    QCoro::Task<void> fetchPurchaseInvoices();
    QCoro::Task<void> fetchPurchaseReturns();
    QCoro::Task<void> fetchClientTransactions();
    QCoro::Task<void> fetchHouseTransactions();
    QCoro::Task<void> fetchBankTransactions();

    // ---- next document numbers ----
    QCoro::Task<int> getNextInvoiceNumber();
    QCoro::Task<int> getNextReturnNumber();
    QCoro::Task<int> getNextQuotationNumber();
    QCoro::Task<int> getNextPackingNumber();
    QCoro::Task<int> getNextPurchaseInvoiceNumber();
    QCoro::Task<int> getNextPurchaseReturnNumber();

    // ---- catalogue ----
    // The broken rule's message (nothing sent), or none once saved.
    QCoro::Task<std::optional<QString>> addPublishingBook(PublishingBook book);
    QCoro::Task<std::optional<QString>> updatePublishingBook(PublishingBook book);
    QCoro::Task<void> deletePublishingBook(QString id);
    QCoro::Task<DeleteAllBooksResult> deleteAllBooks();
    QCoro::Task<void> addCategory(QString name);
    QCoro::Task<void> updateCategory(QString id, QString name);
    QCoro::Task<void> deleteCategory(QString id);
    QCoro::Task<void> bulkUpdatePublishingBookPrices(BookPriceUpdate update);
    // Imports the rows a book spreadsheet gave: every row is checked first and nothing is
    // written while any fails; then each book's category and publisher client are found or
    // created and the books saved one by one. Rows that would create a category or a client
    // the user may not add are refused in the checks. Answers the lines to show, empty on
    // success; never throws. A failure part-way reloads the lists and says how many books
    // were saved and at which row it stopped. Until an import succeeds its rows, categories and
    // clients keep their ids: the same file imported again after a failure of unknown
    // outcome finds what the failed run stored instead of storing it twice.
    QCoro::Task<BookImportResult> bulkAddBooks(QList<ImportRows::Row> rows, bool mayAddCategory, bool mayAddClient);
    // The text of the named list's kept load failure ("books", "categories", ...), empty
    // when that list loaded last time.
    QString loadErrorOf(const QString &list) const { return m_loadFailures.textOf(list); }

    // ---- parties ----
    QCoro::Task<std::optional<QString>> addPublishingClient(NewPublishingClient values);
    QCoro::Task<std::optional<QString>> updatePublishingClient(PublishingClient client);
    QCoro::Task<void> deletePublishingClient(QString id);
    // Creates the parties of a spreadsheet's rows (see Parties::planImport) one request after
    // another and reloads both lists. Answers the rows' errors (then nothing was sent), or on
    // a failure "الصف " + the row + ": " + the failure's text, with how many were saved before
    // it (those stay, and the lists are reloaded); no error when all were created. The rows
    // keep their ids until an import succeeds, as the book import's do.
    QCoro::Task<PartyImportResult> bulkAddClients(QList<QVariantMap> rows, bool isSupplier = false);

    // ---- documents ----
    QCoro::Task<void> addPublishingInvoice(PublishingSalesInvoice invoice);
    QCoro::Task<void> deletePublishingInvoice(QString id);
    QCoro::Task<void> addPublishingReturn(PublishingSalesReturn salesReturn);
    QCoro::Task<void> deletePublishingReturn(QString id);
    QCoro::Task<void> addPurchaseInvoice(PublishingPurchaseInvoice invoice);
    QCoro::Task<void> deletePurchaseInvoice(QString id);
    QCoro::Task<void> addPurchaseReturn(PublishingPurchaseReturn purchaseReturn);
    QCoro::Task<void> deletePurchaseReturn(QString id);
    QCoro::Task<void> addPublishingQuotation(PublishingQuotation quotation);
    QCoro::Task<void> updatePublishingQuotation(PublishingQuotation quotation);
    QCoro::Task<void> deletePublishingQuotation(QString id);
    // Makes a sales invoice of the quotation (next invoice number, today, the payment given)
    // and marks the quotation converted. The invoice's id is derived from the quotation's,
    // so a run repeated after a failed mark finds the invoice already saved and only marks.
    QCoro::Task<void> convertQuotationToInvoice(PublishingQuotation quotation, bool isCash,
                                                QString paymentSource = QStringLiteral("bank"));
    QCoro::Task<void> addPackingList(PackingList packingList);
    QCoro::Task<void> deletePackingList(QString id);

    // ---- treasury and bank ----
    QCoro::Task<void> addHouseTransaction(HouseTransaction transaction);
    QCoro::Task<void> updateHouseTransaction(HouseTransaction transaction);
    QCoro::Task<void> deleteHouseTransaction(QString id);
    QCoro::Task<void> addBankDirectTransaction(BankDirectTransaction transaction);
    QCoro::Task<void> updateBankDirectTransaction(QString id, BankDirectTransaction transaction);
    QCoro::Task<void> deleteBankDirectTransaction(QString id);

    // ---- checks and figures (domain/record_rules.h, domain/bank_statement.h) ----
    // The first broken rule's message, or none. Compares with the lists as held now.
    std::optional<QString> validateBook(const PublishingBook &book, bool isUpdate = false) const;
    std::optional<QString> validateClient(const QString &companyName, bool isSupplier,
                                          const std::optional<QString> &excludeId = std::nullopt) const;
    // Debits less credits over all the bank rows held.
    double bankBalance() const;

signals:
    // Any change: a list replaced, a load failure kept or cleared, loading started or ended.
    void changed();
    // One list replaced (always followed by changed()).
    void categoriesChanged();
    void booksChanged();
    void clientsChanged();
    void suppliersChanged();
    void salesInvoicesChanged();
    void salesReturnsChanged();
    void quotationsChanged();
    void packingListsChanged();
    void purchaseInvoicesChanged();
    void purchaseReturnsChanged();
    void clientTransactionsChanged();
    void houseTransactionsChanged();
    void bankTransactionsChanged();

private:
    // An imported book's category and publisher ids, each added on the server first when the
    // store holds none of its name; false when the store went away meanwhile.
    QCoro::Task<bool> placeImportedBook(PublishingBook &book);
    // The id of a category whose add failed, by its name: adding that name again sends the
    // same id, so that an add whose outcome was unknown is not stored twice.
    QHash<QString, QString> m_pendingCategoryIds;
    // The ids of the book and party imports that have not succeeded yet.
    ImportIds m_bookImportIds;
    ImportIds m_partyImportIds;
    using Reload = QCoro::Task<void> (PublishingProvider::*)();
    using ListSignal = void (PublishingProvider::*)();
    // A list's answer, read and not yet in place: apply() replaces the list and announces it,
    // or, when the request or its reading failed, keeps that failure and throws it.
    struct ListRead
    {
        std::function<void()> apply;
        bool failed = false;
    };
    static ListRead failedRead(QPointer<PublishingProvider> self, QString list, std::exception_ptr error);
    // Reads one list through its request, asked for with the validator of the one held (under
    // `list` in m_validators); `assign` puts the records in place, listChanged announces them.
    // An answer that the list is unchanged keeps the list as it is, unannounced.
    template <typename T, typename Assign>
    QCoro::Task<ListRead> readHeldList(QString list, QCoro::Task<ListAnswer<T>> request, Assign assign,
                                       ListSignal listChanged);
    // The validator of the list held under `list` (none before it was first read).
    ListValidator held(const QString &list) const { return m_validators.value(list); }
    static QCoro::Task<void> applied(QCoro::Task<ListRead> read);
    QCoro::Task<ListRead> readCategories();
    QCoro::Task<ListRead> readBooks();
    // Clients, then suppliers; the clients are put in place even when the suppliers failed.
    QCoro::Task<ListRead> readClients();
    QCoro::Task<ListRead> readSales();
    QCoro::Task<ListRead> readReturns();
    QCoro::Task<ListRead> readQuotations();
    QCoro::Task<ListRead> readPackingLists();
    QCoro::Task<ListRead> readPurchaseInvoices();
    QCoro::Task<ListRead> readPurchaseReturns();
    QCoro::Task<ListRead> readClientTransactions();
    QCoro::Task<ListRead> readHouseTransactions();
    using Read = QCoro::Task<ListRead> (PublishingProvider::*)();
    static constexpr int kFullLoadLists = 11;
    static const std::array<Read, kFullLoadLists> kFullLoad;
    struct FullLoad;
    // Requests the lists of one of the full load's connections in turn, applying what can be.
    QCoro::Task<void> loadLane(std::shared_ptr<FullLoad> load);
    // Puts in place the lists read whose predecessors all are; stops at the first failure.
    void applyReadLists(FullLoad &load);
    // Runs the reloads that follow a successful write. Their failures are already kept as
    // the load failure; the write itself stands.
    QCoro::Task<void> reloadAfterWrite(Reload first, Reload second = nullptr);
    // Awaits a write started while the store lived, then reloads its lists if the store still does.
    QCoro::Task<void> writeThenReload(QCoro::Task<void> write, Reload first, Reload second = nullptr);
    // Puts the new list in place; the old one is freed on m_retirer, and the memory it held
    // handed back to the system once it is of kHandBackFrom records or more.
    template <typename T>
    void replaceList(QList<T> &list, QList<T> value);
    static constexpr qsizetype kHandBackFrom = 5000;
    void loadFailed(const QString &list, const std::exception_ptr &error);
    void loadSucceeded(const QString &list, ListSignal listChanged = nullptr);

    QList<BookCategory> m_categories;
    QList<PublishingBook> m_books;
    QList<PublishingClient> m_clients;
    QList<PublishingClient> m_suppliers;
    QList<PublishingSalesInvoice> m_salesInvoices;
    QList<PublishingSalesReturn> m_salesReturns;
    QList<PublishingQuotation> m_quotations;
    QList<PackingList> m_packingLists;
    QList<PublishingPurchaseInvoice> m_purchaseInvoices;
    QList<PublishingPurchaseReturn> m_purchaseReturns;
    QList<PublishingTransaction> m_clientTransactions;
    QList<HouseTransaction> m_houseTransactions;
    QList<BankStatementRow> m_bankTransactions;
    // The validator of each list held, by list ("clients" and "suppliers" apart); goes with
    // the store, and so with the session.
    QHash<QString, ListValidator> m_validators;
    bool m_isLoading = false;
    LoadFailures m_loadFailures;
    // Frees replaced lists and hands freed memory back, off the interface thread. Last, so
    // that it is waited for before the lists go.
    QThreadPool m_retirer;
};
