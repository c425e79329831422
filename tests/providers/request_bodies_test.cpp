// Request bodies on the wire, byte for byte, as a scripted server on 127.0.0.1 receives them:
// the document envelopes ({"invoice": header, "items": lines}), the maps the stores build
// (price change, bank movement, journal entry, company profile, login configuration,
// account import) and the small bodies of the client itself. Keys stand in the order each
// body is built in, whole reals keep ".0", and JSON booleans and nulls stay what they are.
#include "domain/chart_of_accounts.h"
#include "providers/accounting_provider.h"
#include "providers/app_settings_provider.h"
#include "providers/publishing_provider.h"
#include "providers/settings_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/user_accounts_api.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/record_builders.h"
#include "support/requests_under_way.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QTest>
#include <functional>

using namespace TestSupport;

namespace {

// The stores a case writes through, alive until what they started has ended.
struct Stores
{
    // Creating a store may already start requests: the settings store loads its settings and
    // configuration on construction. A Stores object is therefore made only after the client
    // points at the scripted server.
    PublishingProvider publishing;
    AccountingProvider accounting;
    SettingsProvider settings;
    AppSettingsProvider identity;
};

// One row of the table: the call to make, the request it must put on the wire and the status the
// server replies with. Rows are filled in member order, so a new member belongs where the
// aggregate initialisers below still match.
struct Case
{
    // Takes the stores so that all rows share one signature; rows that go straight to the client
    // leave the argument unnamed. The function lives in the static table, so what a lambda
    // captured stays alive while its task is suspended.
    std::function<QCoro::Task<void>(Stores &)> call;
    QString method;
    QString path; // without "/api"
    int status = 200;
    QByteArray expected;
};

// Turns a task with a result into the Task<void> a Case needs. The task is taken by value and so
// lives in this coroutine's frame until it ends, and an exception from it still reaches the
// caller.
template <typename T>
QCoro::Task<void> ignore(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// A cash sale with its currency fields set. The sales invoice row uses this same record for the
// call and for the expected header, so changing a value here changes both sides together.
PublishingSalesInvoice invoice()
{
    PublishingSalesInvoice i = Records::documentHeader<PublishingSalesInvoice>("inv-1", "2025-03-05 14:30", 200);
    i.number = 12;
    i.partyId = "cl-1";
    i.partyName = "Nile";
    i.multiplyBy = 1;
    i.divideBy = 1;
    i.currencyNetTotal = 0;
    i.isCash = true;
    i.paymentSource = "treasury";
    return i;
}

// Two books at 100 make the line's 200, which is also the total given to the header in invoice().
// Being at namespace scope, it can be used in the row's lambda without a capture.
const PublishingSaleItem kSaleLine{"l-1", "b-1", "Road", 2, 100, 200, {}, {}, 60};

// The envelope of a document save, from the header's and lines' own bytes (which the record
// writers' test holds byte for byte).
QByteArray envelope(const char *key, const QByteArray &header, const QList<QByteArray> &lines)
{
    // The parts are pasted in as they are, so each must already be compact JSON. Two lines are
    // joined by one comma, and an empty list gives "items":[] rather than a missing key.
    return "{\"" + QByteArray(key) + "\":" + header + ",\"items\":[" + lines.join(',') + "]}";
}

// Expected bodies with Arabic text go through here, so that the comparison is made with the UTF-8
// bytes the server receives.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// Builds every row in order. The records are locals of this function, so the lambdas capture them
// by value: they run long after it has returned, when bodyOnTheWire picks a row.
QList<std::pair<QString, Case>> cases()
{
    QList<std::pair<QString, Case>> table;
    const PublishingSalesInvoice sale = invoice();
    // A line does not hold its document's id; toJson takes it as an argument, here "inv-1". Since
    // the expected bytes come from the records' own writers, this row checks the envelope, the
    // path and which id the lines are given, not the single fields.
    table.append(
        {"sales invoice",
         {[sale](Stores &) { return ApiService::saveSalesInvoice(sale, {kSaleLine}); }, "POST", "/sales-invoices", 201,
          envelope("invoice", sale.toJson().toJson(), {kSaleLine.toJson("inv-1").toJson()})}});

    PublishingSalesReturn salesReturn = Records::documentHeader<PublishingSalesReturn>("sr-1", "2025-03-06 09:00", 100);
    salesReturn.originalInvoiceId = "inv-1";
    PublishingReturnItem returned;
    returned.id = "rl-1";
    returned.quantity = 1;
    returned.price = 100;
    returned.total = 100;
    // Returns travel under the key "return" where invoices use "invoice"; the key for the lines is
    // "items" in both.
    table.append(
        {"sales return",
         {[=](Stores &) { return ApiService::saveSalesReturn(salesReturn, {returned}); }, "POST", "/sales-returns", 201,
          envelope("return", salesReturn.toJson().toJson(), {returned.toJson("sr-1").toJson()})}});

    const PublishingPurchaseInvoice purchase =
        Records::documentHeader<PublishingPurchaseInvoice>("pi-1", "2025-03-01", 50);
    PublishingPurchaseItem bought;
    bought.id = "pl-1";
    bought.bookName = "New";
    bought.quantity = 1;
    bought.price = 50;
    bought.total = 50;
    // The same line is sent twice, so the array needs its comma and a repeated id must not be
    // merged. The header keeps its own total of 50 although the lines add up to 100: saving does
    // not recompute it.
    table.append({"purchase invoice",
                  {[=](Stores &) {
                       return ApiService::savePurchaseInvoice(purchase, {bought, bought});
                   },
                   "POST", "/purchase-invoices", 201,
                   envelope("invoice", purchase.toJson().toJson(),
                            {bought.toJson("pi-1").toJson(), bought.toJson("pi-1").toJson()})}});

    const PublishingPurchaseReturn purchaseReturn =
        Records::documentHeader<PublishingPurchaseReturn>("pr-1", "2025-03-02", 50);
    // A document without lines still sends the key, as "items":[].
    table.append({"purchase return, no lines",
                  {[=](Stores &) { return ApiService::savePurchaseReturn(purchaseReturn, {}); }, "POST",
                   "/purchase-returns", 201, envelope("return", purchaseReturn.toJson().toJson(), {})}});

    // The store's quotation: the record's own map and its lines under "quotation".
    PublishingQuotation quotation = Records::documentHeader<PublishingQuotation>("q-1", "2025-03-05", 25);
    quotation.number = 3;
    // Two at 12.5 make 25, the header's total. The three empty values at the end are sent as null
    // for currencyPrice, currencyTotal and cost, not left out.
    quotation.items = {PublishingQuotationItem{"ql-1", "b-1", "Road", 2, 12.5, 25, {}, {}, {}}};
    // Written out in full, so this row also holds the key order. The line's quotationId is filled
    // in from the header's "q-1", the unset client and currency become null, and isConverted goes
    // out as the number 0 instead of false.
    table.append(
        {"quotation (store)",
         {[quotation](Stores &stores) { return stores.publishing.addPublishingQuotation(quotation); }, "POST",
          "/quotations", 201,
          QByteArray(
              R"({"quotation":{"id":"q-1","quotationNumber":3,"date":"2025-03-05","clientId":null,)"
              R"("clientName":null,"total":25.0,"cashDiscount":0.0,"percentageDiscount":0.0,"netTotal":25.0,)"
              R"("currencyName":null,"multiplyBy":null,"divideBy":null,"currencyNetTotal":null,"isConverted":0},)"
              R"("items":[{"id":"ql-1","quotationId":"q-1","bookId":"b-1","bookName":"Road","quantity":2,)"
              R"("price":12.5,"total":25.0,"currencyPrice":null,"currencyTotal":null,"cost":null}]})")}});

    PackingList packing;
    packing.id = "p-1";
    packing.number = 4;
    packing.date = "2025-03-06";
    packing.invoiceType = "sales";
    packing.invoiceId = "inv-1";
    packing.invoiceNumber = 12;
    packing.config = "{}";
    // The missing author is sent as null, as is the client name that is never set above. The
    // parcel number is text and keeps its quotes, while the quantity of 3 is a bare integer.
    packing.items = {PackingListItem{"pk-1", "b-1", "Road", std::nullopt, 3, "1"}};
    // The config travels as a string holding "{}", not as a nested object. The header stands under
    // "packing", and each line gets packingListId from the list's id.
    table.append({"packing list (store)",
                  {[packing](Stores &stores) { return stores.publishing.addPackingList(packing); }, "POST",
                   "/packing-lists", 201,
                   QByteArray(R"({"packing":{"id":"p-1","packingNumber":4,"date":"2025-03-06","invoiceType":"sales",)"
                              R"("invoiceId":"inv-1","invoiceNumber":12,"clientName":null,"config":"{}"},)"
                              R"("items":[{"id":"pk-1","packingListId":"p-1","bookId":"b-1","bookName":"Road",)"
                              R"("authorName":null,"quantity":3,"parcelNumber":"1"}]})")}});

    table.append({"price change (store)",
                  {[](Stores &stores) {
                       // The amount 10 is a real and goes out as 10.0. Of the four filters only
                       // the category is set; the other three are sent as null rather than
                       // dropped, so the body always has seven keys.
                       return stores.publishing.bulkUpdatePublishingBookPrices(
                           BookPriceUpdate{"percentage", 10, "increase", QStringLiteral("c-1"), {}, {}, {}});
                   },
                   "PUT", "/books/bulk-update-prices", 200,
                   QByteArray(R"({"method":"percentage","amount":10.0,"type":"increase","categoryId":"c-1",)"
                              R"("author":null,"year":null,"publisher":null})")}});

    table.append(
        {"bank movement (store)",
         {[](Stores &stores) {
              // The fields are set in a different order from the keys in the body, which shows
              // that the writer decides the order. The description is never set and goes out as an
              // empty string, while the unset accountId goes out as null.
              BankDirectTransaction deposit;
              deposit.accountIdentity = "client";
              deposit.amount = 300;
              deposit.clientId = "cl-1";
              deposit.date = "2025-03-03 09:30";
              deposit.isRevenue = true;
              deposit.statement = "s";
              deposit.id = "bank_1";
              return stores.publishing.addBankDirectTransaction(deposit);
          },
          "POST", "/house-treasury/bank-transactions", 201,
          QByteArray(R"({"id":"bank_1","amount":300.0,"statement":"s","description":"","isRevenue":true,)"
                     R"("accountIdentity":"client","date":"2025-03-03 09:30","clientId":"cl-1","accountId":null})")}});

    table.append(
        {"bank movement update (store)",
         {[](Stores &stores) {
              // The counterpart of the deposit above: here accountId is filled and clientId is
              // null. isRevenue is left at its default and must appear as false, a real JSON
              // boolean.
              BankDirectTransaction withdrawal;
              withdrawal.accountId = "acc_general_expense";
              withdrawal.accountIdentity = "expense";
              withdrawal.amount = 120.5;
              withdrawal.date = "2025-03-04 10:00";
              withdrawal.statement = "office rent";
              // The path's id is the one the body carries, whatever the record held.
              withdrawal.id = "ignored";
              return stores.publishing.updateBankDirectTransaction("bank_1", withdrawal);
          },
          "PUT", "/house-treasury/bank-transactions/bank_1", 200,
          QByteArray(R"({"id":"bank_1","amount":120.5,"statement":"office rent","description":"","isRevenue":false,)"
                     R"("accountIdentity":"expense","date":"2025-03-04 10:00","clientId":null,)"
                     R"("accountId":"acc_general_expense"})")}});

    table.append(
        {"journal entry (store)",
         {[](Stores &stores) {
              // A balanced entry, 150 debit against 150 credit. What is left unset shows the
              // defaults: an empty reference, referenceType "manual", isPosted as 1 and
              // entryNumber 0. An absent line description becomes an empty string, not null.
              JournalEntry entry;
              entry.id = "je-1";
              entry.date = "2025-03-07 14:05:09.250";
              entry.description = "rent";
              entry.items = {JournalItem{"jl-1", "acc_rent", 150, 0, {}},
                             JournalItem{"jl-2", "acc_cash", 0, 150, QStringLiteral("paid")}};
              return stores.accounting.addJournalEntry(entry);
          },
          "POST", "/journal-entries", 201,
          QByteArray(R"({"entry":{"id":"je-1","date":"2025-03-07 14:05:09.250","description":"rent","reference":"",)"
                     R"("referenceType":"manual","isPosted":1,"type":"manual","entryNumber":0},)"
                     R"("items":[{"id":"jl-1","accountId":"acc_rent","debit":150.0,"credit":0.0,"description":"",)"
                     R"("statement":"","identity":""},{"id":"jl-2","accountId":"acc_cash","debit":0.0,"credit":150.0,)"
                     R"("description":"paid","statement":"","identity":""}]})")}});

    // The update carries the entry's own reference when it has one, and the path its id.
    table.append(
        {"journal entry update (store)",
         {[](Stores &stores) {
              // The record's referenceId is sent under the key "reference". Setting referenceType
              // changes only that key: "type" remains "manual". The entry's id appears both in the
              // path and in the body.
              JournalEntry entry;
              entry.id = "je-2";
              entry.date = "2025-03-08 00:00:00.000";
              entry.description = QStringLiteral("تسوية");
              entry.referenceId = "inv-7";
              entry.referenceType = "publishing_invoice";
              entry.items = {JournalItem{"jl-3", "acc_bank", 90.25, 0, QStringLiteral("إيداع")},
                             JournalItem{"jl-4", "acc_receivable", 0, 90.25, {}}};
              return stores.accounting.updateJournalEntry(entry);
          },
          "PUT", "/journal-entries/je-2", 200,
          QByteArray(R"({"entry":{"id":"je-2","date":"2025-03-08 00:00:00.000","description":")")
              + utf8(QStringLiteral("تسوية"))
              + QByteArray(R"(","reference":"inv-7","referenceType":"publishing_invoice","isPosted":1,)"
                           R"("type":"manual","entryNumber":0},"items":[{"id":"jl-3","accountId":"acc_bank",)"
                           R"("debit":90.25,"credit":0.0,"description":")")
              + utf8(QStringLiteral("إيداع"))
              + QByteArray(R"(","statement":"","identity":""},{"id":"jl-4","accountId":"acc_receivable",)"
                           R"("debit":0.0,"credit":90.25,"description":"","statement":"","identity":""}]})")}});

    table.append(
        {"account import",
         {[](Stores &) {
              // The two rows cover both outcomes for a parent: an empty parentCode gives a null
              // parentId, and "1000" is looked up by code among the existing accounts and gives
              // "acc-1000". The first row's type is also translated, leaving as the same type as
              // the second.
              const QList<QVariantMap> sheet{
                  {{"code", "7000"}, {"name", "Costs"}, {"type", QStringLiteral("التكاليف")}, {"parentCode", ""}},
                  {{"code", "7001"}, {"name", "Paper"}, {"type", QStringLiteral("المصروفات")}, {"parentCode", "1000"}}};
              Account parent;
              parent.id = "acc-1000";
              parent.code = "1000";
              // The id maker is passed in so the ids are predictable: n is raised before use,
              // giving "new-1" and then "new-2" in sheet order. Capturing n by reference works
              // because importRows has built its whole list before this lambda returns.
              int n = 0;
              const QList<JsonWrite::Object> rows =
                  ChartOfAccounts::importRows(sheet, {parent},
                                              [&n](const QJsonObject &) { return QStringLiteral("new-%1").arg(++n); });
              // The body is a bare array without an envelope, and the balance is the integer 0,
              // not 0.0 as for the amounts in other rows.
              return ignore(ApiService::bulkAddAccounts(rows));
          },
          "POST", "/accounts/bulk", 201,
          utf8(QStringLiteral(R"([{"id":"new-1","code":"7000","name":"Costs","type":"المصروفات","parentId":null,)"
                              R"("balance":0,"isSystemAccount":false},{"id":"new-2","code":"7001","name":"Paper",)"
                              R"("type":"المصروفات","parentId":"acc-1000","balance":0,"isSystemAccount":false}])"))}});

    // The staff records as the staff store hands them to the client.
    table.append({"employee",
                  {[](Stores &) {
                       // The hire date keeps its time of day, 09:05, and gains milliseconds. Phone
                       // and address are unset and go out as empty strings, the unset daily wage
                       // as 0.0.
                       return ApiService::addEmployee(Employee{.id = "e-1",
                                                               .name = "Saeed",
                                                               .job = "clerk",
                                                               .hireDate = QDateTime(QDate(2024, 2, 1), QTime(9, 5)),
                                                               .monthlySalary = 3000,
                                                               .type = "monthly",
                                                               .division = "publishing"});
                   },
                   "POST", "/employees", 201,
                   QByteArray(R"({"id":"e-1","name":"Saeed","job":"clerk","phone":"","address":"",)"
                              R"("hireDate":"2024-02-01T09:05:00.000","dailyWage":0.0,"monthlySalary":3000.0,)"
                              R"("type":"monthly","division":"publishing"})")}});
    table.append(
        {"employee movement update",
         {[](Stores &) {
              // Unlike the hire date above, the movement's date is cut to the day: 15:00 becomes
              // T00:00:00.000. The path needs both ids, the employee's first and then the
              // movement's own.
              return ApiService::updateEmployeeTransaction("e-1",
                                                           EmployeeTransaction{.id = "et-1",
                                                                               .employeeId = "e-1",
                                                                               .type = "advance",
                                                                               .amount = 12.5,
                                                                               .date = QDateTime(QDate(2024, 3, 6),
                                                                                                 QTime(15, 0)),
                                                                               .description = "d",
                                                                               .division = "publishing"});
          },
          "PUT", "/employees/e-1/transactions/et-1", 200,
          QByteArray(R"({"id":"et-1","employeeId":"e-1","type":"advance","amount":12.5,)"
                     R"("date":"2024-03-06T00:00:00.000","description":"d","division":"publishing"})")}});
    table.append({"attendance",
                  {[](Stores &) {
                       // The date is cut to the day here too, from 08:00 to midnight. The flags
                       // isPresent and isPaid are sent as 1 and 0, and the unset deduction as 0.0.
                       return ApiService::addAttendance(Attendance{.id = "at-1",
                                                                   .employeeId = "e-1",
                                                                   .date = QDateTime(QDate(2024, 3, 7), QTime(8, 0)),
                                                                   .isPresent = true,
                                                                   .overtime = 2,
                                                                   .dailyWageAtTime = 150,
                                                                   .division = "publishing"});
                   },
                   "POST", "/employees/attendance", 201,
                   QByteArray(R"({"id":"at-1","employeeId":"e-1","date":"2024-03-07T00:00:00.000","isPresent":1,)"
                              R"("overtime":2.0,"deduction":0.0,"dailyWageAtTime":150.0,"isPaid":0,)"
                              R"("division":"publishing"})")}});

    // Each change is saved whole: the last one carries all four.
    table.append(
        {"company profile (store)",
         {[](Stores &stores) {
              // The inner lambda is a coroutine and its closure is gone once this statement ends,
              // so it captures nothing: the store is passed as a parameter, which the coroutine
              // frame keeps. Awaiting each setter before the next fixes the order, so the last PUT
              // is the one with all four values.
              return [](AppSettingsProvider &store) -> QCoro::Task<void> {
                  co_await store.setCompanyName(QStringLiteral("دار النشر"));
                  co_await store.setAddress("Cairo");
                  co_await store.setPhone("0100");
                  co_await store.setEmail("a@b.c");
              }(stores.identity);
          },
          "PUT", "/settings", 200,
          utf8(QStringLiteral(R"({"company_name":"دار النشر","address":"Cairo","phone":"0100","email":"a@b.c"})"))}});

    // The configuration body has these two keys only, in this order, and goes to its own path
    // below /settings.
    table.append({"login configuration (store)",
                  {[](Stores &stores) { return stores.settings.updateAuth("boss", "pw"); }, "PUT", "/settings/config",
                   200, QByteArray(R"({"username":"boss","password":"pw"})")}});

    // The one row that needs a real answer: bodyOnTheWire scripts a token and a user for this
    // path.
    table.append({"login",
                  {[](Stores &) { return ignore(ApiSession::login("admin", "secret")); }, "POST", "/auth/login", 200,
                   QByteArray(R"({"username":"admin","password":"secret"})")}});
    table.append(
        {"user",
         {[](Stores &) {
              // Permissions are sent as a string that itself holds a JSON array, hence the escaped
              // quotes in the expected bytes. Their order is kept, "b" before "a", and isActive
              // goes out as 1.
              return UserAccountsApi::addUser(AppUser("u-1", "sara", "pw", "Sara", "editor", true, {"b", "a"}));
          },
          "POST", "/users", 201,
          QByteArray(R"({"id":"u-1","username":"sara","password":"pw","displayName":"Sara","role":"editor",)"
                     "\"isActive\":1,\"permissions\":\"[\\\"b\\\",\\\"a\\\"]\"}")}});
    table.append({"category name",
                  {[](Stores &) { return ApiService::updateCategory("c-1", "Prose"); }, "PUT", "/books/categories/c-1",
                   200, QByteArray(R"({"name":"Prose"})")}});
    table.append({"period closing",
                  {[](Stores &) { return ApiService::finalizePeriod("2024-12-31"); }, "POST",
                   "/journal-entries/finalize", 200, QByteArray(R"({"date":"2024-12-31"})")}});
    // An empty logo is sent as an empty string, neither as null nor left out.
    table.append({"logo",
                  {[](Stores &) { return ApiService::saveCompanyLogo(""); }, "PUT", "/settings/logo", 200,
                   QByteArray(R"({"logo":""})")}});
    table.append({"backup restore",
                  {[](Stores &) { return ignore(ApiService::restoreDbBackup("db_1.sql")); }, "POST",
                   "/backup/restore-db", 200, QByteArray(R"({"fileName":"db_1.sql"})")}});
    // Here the flag is a real JSON boolean, where the user's isActive is a number; the two forms
    // must not be unified.
    table.append({"backup schedule",
                  {[](Stores &) { return ApiService::saveBackupSchedule({.enabled = true, .hour = 3, .minute = 30}); },
                   "POST", "/backup/schedule", 200, QByteArray(R"({"enabled":true,"hour":3,"minute":30})")}});
    // Called without a path, the body still names backupPath, with null as its value.
    table.append({"full backup",
                  {[](Stores &) { return ignore(ApiService::createFullBackup()); }, "POST", "/backup/full-create", 200,
                   QByteArray(R"({"backupPath":null})")}});
    table.append({"full restore",
                  {[](Stores &) { return ignore(ApiService::restoreFullBackup("full_1")); }, "POST",
                   "/backup/full-restore", 200, QByteArray(R"({"folderName":"full_1"})")}});
    return table;
}

const QList<std::pair<QString, Case>> &table()
{
    // Built once, on first use, and kept until the program ends. Both test functions read this one
    // list, so a row's index means the same case in each, and references into it stay valid while
    // calls are suspended.
    static const QList<std::pair<QString, Case>> all = cases();
    return all;
}

} // namespace

class RequestBodiesTest : public QObject
{
    Q_OBJECT
private slots:
    void bodyOnTheWire_data()
    {
        // QtTest runs bodyOnTheWire once for each row added here. Only the index passes through
        // its data columns; the case itself is fetched from the table again, and its name labels
        // the result.
        QTest::addColumn<int>("row");
        for (int i = 0; i < table().size(); ++i)
            QTest::newRow(qPrintable(table().at(i).first)) << i;
    }
    void bodyOnTheWire()
    {
        QFETCH(int, row);
        const Case &c = table().at(row).second;
        // Sandbox, server and connection come before the stores, since a store may send requests
        // as soon as it is created.
        TestSupport::ClientSandbox sandbox;
        ScriptedServer server;
        sandbox.connect(server.apiBase());
        // Login gets a token and a user object to read; an empty object is enough for the others,
        // because only the outgoing request is checked.
        const QByteArray answer =
            c.path == "/auth/login"
                ? json(QJsonObject{{"token", "a.b.c"}, {"user", QJsonObject{{"id", "u1"}, {"username", "admin"}}}})
                : QByteArray("{}");
        server.script(c.method, "/api" + c.path, c.status, answer);
        // What a store reads again after its write is not what this test is about.
        server.setFallback(ScriptedResponse{200, "[]"});
        // Held by pointer so that the stores can be destroyed at a chosen point below, while the
        // server and the sandbox still exist.
        auto stores = std::make_unique<Stores>();
        try {
            // A call may fail on the bare "{}" answer, and that is ignored on purpose: the request
            // has been recorded by then. A call that failed before sending anything is still
            // caught by the check for an empty list.
            await(c.call(*stores));
        } catch (const std::exception &) {}
        // Reads that a store started on its own may still be running after the awaited call. They
        // must end before the stores are released on the next line.
        QVERIFY(letRequestsFinish());
        stores.reset();
        // Stores also send requests of their own, so only those with the case's method and path
        // are kept. The recorded path includes "/api", which the table leaves out.
        QList<RecordedRequest> sent;
        for (const RecordedRequest &r : server.requests())
            if (r.method == c.method && r.path == "/api" + c.path) sent.append(r);
        // Must come before last(), which needs a list that is not empty.
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().header("Content-Type"), QStringLiteral("application/json"));
        // The last match counts: the company profile row sends four PUTs and only the fourth has
        // the full body. Bytes are compared without parsing, so a changed key order, or 25 in
        // place of 25.0, fails.
        QCOMPARE(sent.last().body, c.expected);
    }
};

PUBLISHING_TEST(RequestBodiesTest)
#include "request_bodies_test.moc"
