#pragma once
// The REST client: one asynchronous operation per server resource and action. Every
// operation makes at most one request through ApiTransport::send(); ids and names from data
// are percent-encoded into the path. Bodies are JsonWrite objects (models/json_write.h),
// sent with their keys in the order given. Failures: ApiException with the texts below for a
// refused status, TransportException, TimeoutException and FormatException otherwise.
#include "services/api_transport.h"

#include "models/accounting_models.h"
#include "models/backup_models.h"
#include "models/bank_statement_row.h"
#include "models/employee_models.h"
#include "models/journal_entry.h"
#include "models/packing_list_model.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class ApiService
{
public:
    ApiService() = delete;

    // ---- catalogue ----
    static QCoro::Task<QList<PublishingBook>> getBooks();
    static QCoro::Task<void> saveBook(PublishingBook book);
    static QCoro::Task<void> updateBook(PublishingBook book);
    static QCoro::Task<void> deleteBook(QString id);
    // The map is sent unchanged ("method", "amount", "type", "categoryId", "author", "year",
    // "publisher").
    static QCoro::Task<void> bulkUpdateBookPrices(JsonWrite::Object changes);
    static QCoro::Task<QList<BookCategory>> getCategories();
    static QCoro::Task<void> addCategory(BookCategory category);
    static QCoro::Task<void> updateCategory(QString id, QString name);
    static QCoro::Task<void> deleteCategory(QString id);

    // ---- clients and suppliers ----
    static QCoro::Task<QList<PublishingClient>> getClients(bool isSupplier);
    static QCoro::Task<void> addClient(PublishingClient client);
    static QCoro::Task<void> updateClient(PublishingClient client);
    static QCoro::Task<void> deleteClient(QString id);
    static QCoro::Task<QList<PublishingTransaction>> getClientTransactions();

    // ---- sales invoices and the walk-in register ----
    // Header and line keys are normalised before the readers see them.
    static QCoro::Task<QList<PublishingSalesInvoice>> getSalesInvoices();
    // One sales invoice with its lines, read as getSalesInvoices reads each; none when the
    // server has no invoice of that id (404) or does not serve invoices one by one (405), and,
    // with nothing sent, for an empty id.
    static QCoro::Task<std::optional<PublishingSalesInvoice>> getSalesInvoice(QString id);
    // The next-number readers wait at most 10 seconds (TimeoutException after that).
    static QCoro::Task<int> getNextSalesInvoiceNumber();
    static QCoro::Task<void> saveSalesInvoice(PublishingSalesInvoice invoice, QList<PublishingSaleItem> items);
    static QCoro::Task<void> deleteSalesInvoice(QString id);
    // The register's rows with their keys normalised; a refused status fails with
    // "HTTP <status>: <body>".
    static QCoro::Task<QList<QJsonObject>> getPublicSalesRegister();

    // ---- quotations (maps built by the store, sent and returned unchanged) ----
    static QCoro::Task<QList<QJsonObject>> getQuotations();
    // The same answer as the store reads it: records built from the answer's text on the
    // thread pool ("items" absent or null is no lines).
    static QCoro::Task<QList<PublishingQuotation>> loadQuotations();
    static QCoro::Task<int> getNextQuotationNumber();
    static QCoro::Task<void> saveQuotation(JsonWrite::Object quotation, QList<JsonWrite::Object> items);
    // The path takes the map's "id".
    static QCoro::Task<void> updateQuotation(JsonWrite::Object quotation, QList<JsonWrite::Object> items);
    static QCoro::Task<void> deleteQuotation(QString id);
    // A PUT without a body.
    static QCoro::Task<void> markQuotationAsConverted(QString id);

    // ---- sales returns ----
    static QCoro::Task<QList<PublishingSalesReturn>> getSalesReturns();
    // Fails on a refused status like the other readers, so that a server fault never hands
    // out a number that may already be taken.
    static QCoro::Task<int> getNextSalesReturnNumber();
    static QCoro::Task<void> saveSalesReturn(PublishingSalesReturn salesReturn, QList<PublishingReturnItem> items);
    static QCoro::Task<void> deleteSalesReturn(QString id);

    // ---- packing lists (maps built by the store) ----
    static QCoro::Task<QList<QJsonObject>> getPackingLists();
    // As loadQuotations.
    static QCoro::Task<QList<PackingList>> loadPackingLists();
    static QCoro::Task<int> getNextPackingNumber();
    static QCoro::Task<void> savePackingList(JsonWrite::Object packing, QList<JsonWrite::Object> items);
    static QCoro::Task<void> deletePackingList(QString id);

    // ---- purchase invoices and purchase returns ----
    static QCoro::Task<QList<PublishingPurchaseInvoice>> getPurchaseInvoices();
    // Both next-number readers fail on a refused status (no fallback number).
    static QCoro::Task<int> getNextPurchaseInvoiceNumber();
    static QCoro::Task<void> savePurchaseInvoice(PublishingPurchaseInvoice invoice,
                                                 QList<PublishingPurchaseItem> items);
    static QCoro::Task<void> deletePurchaseInvoice(QString id);
    static QCoro::Task<QList<PublishingPurchaseReturn>> getPurchaseReturns();
    static QCoro::Task<int> getNextPurchaseReturnNumber();
    static QCoro::Task<void> savePurchaseReturn(PublishingPurchaseReturn purchaseReturn,
                                                QList<PublishingPurchaseReturnItem> items);
    static QCoro::Task<void> deletePurchaseReturn(QString id);

    // ---- house treasury and bank ----
    static QCoro::Task<QList<HouseTransaction>> getHouseTransactions();
    // Accepts 200 as well as 201.
    static QCoro::Task<void> addHouseTransaction(HouseTransaction movement);
    static QCoro::Task<void> updateHouseTransaction(HouseTransaction movement);
    static QCoro::Task<void> deleteHouseTransaction(QString id);
    // The bank account's statement rows (BankStatementRow::fromMap; one unreadable row fails
    // the list).
    static QCoro::Task<QList<BankStatementRow>> getAccountStatement(QString accountId);
    static QCoro::Task<void> addBankDirectTransaction(BankDirectTransaction movement);
    // The path's id is the one sent in the body.
    static QCoro::Task<void> updateBankDirectTransaction(QString id, BankDirectTransaction movement);
    static QCoro::Task<void> deleteBankDirectTransaction(QString id);

    // ---- chart of accounts ----
    static QCoro::Task<QList<Account>> getAccounts();
    static QCoro::Task<void> addAccount(Account account);
    // Sends the maps as one JSON array; the answer object carries the server's "message".
    static QCoro::Task<QJsonObject> bulkAddAccounts(QList<JsonWrite::Object> accounts);
    static QCoro::Task<void> deleteAccount(QString id);

    // ---- journal ----
    // The entries with their lines under "items" (absent or null: none; anything but a list of
    // objects fails); one unreadable entry fails the list.
    static QCoro::Task<QList<JournalEntry>> getJournalEntries();
    // The body is {"entry": entry.toJson(), "items": entry.linesToJson()}.
    static QCoro::Task<void> addJournalEntry(JournalEntry entry);
    // The path takes `id`; the body is addJournalEntry's.
    static QCoro::Task<void> updateJournalEntry(QString id, JournalEntry entry);
    static QCoro::Task<void> deleteJournalEntry(QString id);
    // The answer object ("automated", "manual", "total").
    static QCoro::Task<QJsonObject> getJournalCounts();
    static QCoro::Task<QList<QJsonObject>> getTrialBalance();
    // A refusal carries the server's "error" when it is a non-empty text, else
    // "فشل ترحيل الفترة".
    static QCoro::Task<void> finalizePeriod(QString date);

    // ---- staff ----
    // The staff readers keep every row its reader accepts; the others are logged and left out.
    static QCoro::Task<QList<Employee>> getEmployees(QString division);
    static QCoro::Task<void> addEmployee(Employee employee);
    static QCoro::Task<void> updateEmployee(QString id, Employee employee);
    static QCoro::Task<void> deleteEmployee(QString id);
    static QCoro::Task<QList<EmployeeTransaction>> getEmployeeTransactions(QString employeeId);
    static QCoro::Task<void> addEmployeeTransaction(QString employeeId, EmployeeTransaction movement);
    // The path takes the movement's id.
    static QCoro::Task<void> updateEmployeeTransaction(QString employeeId, EmployeeTransaction movement);
    static QCoro::Task<void> deleteEmployeeTransaction(QString employeeId, QString movementId);
    static QCoro::Task<QList<Attendance>> getEmployeeAttendance(QString employeeId);
    static QCoro::Task<void> addAttendance(Attendance attendance);
    static QCoro::Task<void> updateAttendance(QString id, Attendance attendance);

    // ---- notes, settings, configuration, logo, clearing ----
    static QCoro::Task<QList<QJsonObject>> getNotes();
    static QCoro::Task<QJsonObject> getSettings();
    // Succeeds on 200 only, so that a refused save is never cached as if it were stored;
    // otherwise "Failed to save settings: <body>".
    static QCoro::Task<void> saveSettings(JsonWrite::Object settings);
    static QCoro::Task<QJsonObject> getAppConfig();
    // A refusal carries the server's "error" when it is a text, else "Failed to save config".
    static QCoro::Task<void> saveAppConfig(JsonWrite::Object config);
    // The Base64 text of the logo; none when the server has none.
    static QCoro::Task<std::optional<QString>> getCompanyLogo();
    // An empty text removes the logo.
    static QCoro::Task<void> saveCompanyLogo(QString base64);
    static QCoro::Task<void> clearAllData();

    // ---- server-side backups (200 only, Arabic failure texts) ----
    // A backup name (or kind) that holds "/" or "\", or is "." or "..", is refused with the
    // operation's own failure text before any request. Answers are read into the records of
    // models/backup_models.h; one that cannot be read fails with FormatException, except
    // that a listing counts the entries it cannot read and a restore answered 200 is done
    // (its message none when it is no readable text).
    static QCoro::Task<BackupListing> listBackups();
    static QCoro::Task<DatabaseBackupMade> createDbBackup();
    static QCoro::Task<RestoreAnswer> restoreDbBackup(QString fileName);
    static QCoro::Task<RestoreAnswer> restoreDbFromFile(QByteArray bytes);
    static QCoro::Task<void> deleteBackup(QString kind, QString fileName);
    static QCoro::Task<BackupSchedule> getBackupSchedule();
    // The answer is not read.
    static QCoro::Task<void> saveBackupSchedule(BackupSchedule schedule);
    static QCoro::Task<BackupListing> listFullBackups();
    static QCoro::Task<FullBackupMade> createFullBackup();
    static QCoro::Task<RestoreAnswer> restoreFullBackup(QString folderName);
    static QCoro::Task<RestoreAnswer> restoreFullBackupUpload(QByteArray bytes);
    static QCoro::Task<void> deleteFullBackup(QString name);
    // Download addresses; no request is made. The name is percent-encoded; a name refused as
    // above throws ApiException "فشل التحميل".
    static QString getDownloadBackupUrl(const QString &fileName);
    static QString getFullBackupDownloadUrl(const QString &name);

    // ---- lists the stores hold, asked for with the validator of the list held ----
    // The records, or none when the server answered that the held list is unchanged; with the
    // validator of the list then held (ListReaders::fetchListIf). Failures as the readers above.
    static QCoro::Task<ListAnswer<BookCategory>> getCategories(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingBook>> getBooks(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingClient>> getClients(bool isSupplier, ListValidator held);
    static QCoro::Task<ListAnswer<PublishingTransaction>> getClientTransactions(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingSalesInvoice>> getSalesInvoices(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingSalesReturn>> getSalesReturns(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingQuotation>> loadQuotations(ListValidator held);
    static QCoro::Task<ListAnswer<PackingList>> loadPackingLists(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingPurchaseInvoice>> getPurchaseInvoices(ListValidator held);
    static QCoro::Task<ListAnswer<PublishingPurchaseReturn>> getPurchaseReturns(ListValidator held);
    static QCoro::Task<ListAnswer<HouseTransaction>> getHouseTransactions(ListValidator held);
    static QCoro::Task<ListAnswer<BankStatementRow>> getAccountStatement(QString accountId, ListValidator held);
    static QCoro::Task<ListAnswer<Account>> getAccounts(ListValidator held);
    static QCoro::Task<ListAnswer<JournalEntry>> getJournalEntries(ListValidator held);

private:
    // Sends the request and discards the answer.
    static QCoro::Task<void> perform(ApiRequest request);
    // perform() for a create: sent through CreateRetries, again while its outcome is unknown.
    static QCoro::Task<void> create(ApiRequest request);
    // GET path, 10-second limit, the answer's integer "nextNumber".
    static QCoro::Task<int> nextNumber(QString path, QString failure);
    // The body of a document save: {documentKey: header, "items": lines}.
    static JsonWrite::Object documentBody(const QString &documentKey, const JsonWrite::Object &header,
                                          const QList<JsonWrite::Object> &items);
    // A backup name as one path segment; throws ApiException(failure) for a name that could
    // leave its folder.
    static QString backupSegment(const QString &name, const QString &failure);
};
