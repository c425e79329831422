// Every resource operation on the wire: method, request target, headers, the body byte for
// byte, the status it accepts, and the exact failure text for refused statuses.
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <functional>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
// Used on both sides of the test: initTestCase hands it to the sandbox, and checkRequest expects
// it back after "Bearer " in each request it checks.
const QString kToken = QStringLiteral("header.payload.signature");

// Decides two things in checkRequest: which Content-Type is expected and how the body is compared.
// Only Raw expects application/octet-stream. None still expects application/json, so a GET without
// a body must carry that header too. Object and Array are checked alike and differ only in what
// the row documents.
enum class BodyKind { None, Object, Array, Raw };

struct Expected
{
    // The default makes an empty Expected mean that no body may be sent, which is what noBody
    // relies on.
    BodyKind kind = BodyKind::None;
    QByteArray bytes; // the exact bytes sent
};

// Leaves the kind at None, so checkRequest fails the row if even one byte of body arrives.
Expected noBody()
{
    return {};
}
// Serialises at once, so the row holds finished bytes and not the object. The later comparison is
// of bytes: a body with the same members in another order, or with other spacing, fails.
Expected jsonBody(const JsonWrite::Object &object)
{
    return {BodyKind::Object, object.toJson()};
}
// For a body whose top level is a bare array, as in the bulkAddAccounts row. Lists inside a
// document go through docBody and the object overload.
Expected jsonBody(const JsonWrite::Array &array)
{
    return {BodyKind::Array, array.toJson()};
}
// Keeps the bytes as given, with no JSON step, so zero bytes and bytes that are not valid text can
// be expected. Used for the two uploads.
Expected rawBody(const QByteArray &bytes)
{
    return {BodyKind::Raw, bytes};
}

// One row of the table: how to start an operation, the request it must produce, and how it must
// react to each listed status. The rows are filled by position, so a field added or moved in the
// middle shifts the values of all the rows below.
struct Operation
{
    // Becomes the tag of the data row, so it appears in the test output and can be used to run one
    // row alone. Calls of the same operation with different arguments need different names, as
    // getClients(false) and getClients(true) have.
    QString name;
    // Starts the operation afresh each time it is called. operation() calls it once for each
    // accepted and refused status, so it must not use up anything it captured. Operations that
    // return a value are wrapped in discard to fit the void task type.
    std::function<QCoro::Task<void>()> call;
    QString method;
    // Compared whole, query string included. For scripting the server, operation() uses only the
    // part before the question mark.
    QString target; // as on the wire, "/api" included
    Expected body;
    QList<int> accepted; // every status that must succeed
    // Sent with each accepted status of the row, so it must be something the operation can read
    // under all of them. For getSalesInvoice the same invoice body goes out with 200, 404 and 405.
    QByteArray answer; // the success answer's body
    // Each of these must raise an ApiException whose message is the failure text below.
    QList<int> refused; // statuses that must fail
    // {status} and {body} stand for the refused status and the answer body.
    QString failure;
};

// Deliberately not JSON and sent as text/plain, so a failure text with {body} has to carry it
// unparsed. For saveSalesReturn the message becomes "Failed to save sales return: refused by
// server".
const QByteArray kRefusedBody = "refused by server";

// Keeps the order of the list, which counts because bodies are compared byte for byte. An empty
// list gives an empty array.
JsonWrite::Array arrayOf(const QList<JsonWrite::Object> &maps)
{
    JsonWrite::Array array;
    for (const JsonWrite::Object &map : maps)
        array.append(map);
    return array;
}

// Builds the shape shared by the calls that send a document with its lines: the header under a key
// that varies ("invoice", "return", "quotation", "packing", "entry") and the lines under "items".
// The header is listed first. For a packing list the result has the members packing and items.
JsonWrite::Object docBody(const QString &key, const JsonWrite::Object &header, const QList<JsonWrite::Object> &items)
{
    return JsonWrite::Object{{key, header}, {"items", arrayOf(items)}};
}

// A create is refused on 200 (it only takes 201); other calls on 201; everything on 500.
const QList<int> kCreateRefused{200, 500};
// Refusing 201 shows that the call checks for exactly 200 and doesn't take any 2xx as success.
// Rows that differ spell out their own list: deleteBook adds 204, most next-number calls use 404
// and 500, and addHouseTransaction uses 202 because it accepts both 200 and 201.
const QList<int> kOtherRefused{201, 500};

// Builds the table in two steps: first the sample records and the JSON expected from them, then
// one row for each call. Lambdas that need a local capture it by value, because the table outlives
// this function and a reference would dangle. The other lambdas build their arguments when they
// are called.
QList<Operation> operations()
{
    // The expected body is taken from one call of the builder, while the saveBook and updateBook
    // rows call Records::book() again when they run. The two match only as long as the builder
    // returns the same values each time. The same holds for the client, house transaction and
    // account.
    const JsonWrite::Object book = Records::book().toJson();
    const JsonWrite::Object client = Records::client().toJson();
    const JsonWrite::Object house = Records::houseTransaction().toJson();
    // Passed to bulkUpdateBookPrices as a finished object and also used as the expected body, so
    // the row checks that the client sends it on unchanged, the three null filters included.
    const JsonWrite::Object priceChange{{"method", "percent"}, {"amount", 10.0},    {"type", "increase"},
                                        {"categoryId", "c-1"}, {"author", nullptr}, {"year", nullptr},
                                        {"publisher", nullptr}};
    const PublishingSalesInvoice invoice = Records::salesInvoice();
    // Two lines, so the body check also covers their order. In the expected body each line is
    // written by toJson with the invoice id "inv-1", which must be the id of the header record;
    // the return and purchase rows do the same with their own ids.
    const QList<PublishingSaleItem> invoiceLines{Records::saleLine("l-1", "b-1", 2, 100),
                                                 Records::saleLine("l-2", "b-2", 1, 100)};
    const PublishingSalesReturn salesReturn = Records::salesReturn();
    const QList<PublishingReturnItem> returnLines{Records::returnLine("rl-1")};
    const PublishingPurchaseInvoice purchase = Records::purchaseInvoice();
    const QList<PublishingPurchaseItem> purchaseLines{Records::purchaseLine("pl-1")};
    const PublishingPurchaseReturn purchaseReturn = Records::purchaseReturn();
    const QList<PublishingPurchaseReturnItem> purchaseReturnLines{Records::purchaseReturnLine("prl-1")};
    // Quotations and packing lists go to the client as plain JSON objects and not as record types.
    // updateQuotation gets no separate id, so the "q-1" expected in its target has to come from
    // the id member here.
    const JsonWrite::Object quotation{{"id", "q-1"}, {"quotationNumber", 3}, {"isConverted", 0}};
    const QList<JsonWrite::Object> quotationLines{{{"id", "ql-1"}, {"quotationId", "q-1"}, {"quantity", 2}}};
    const JsonWrite::Object packing{{"id", "p-1"}, {"packingNumber", 5}, {"config", "{}"}};
    const QList<JsonWrite::Object> packingLines{{{"id", "pk-1"}, {"packingListId", "p-1"}, {"parcelNumber", "1"}}};
    // Serves both the add and the update row. On update the id is also passed as an argument, and
    // that must stay "bank_1" to match the row's target. The designated initialisers have to
    // follow the order in which the fields are declared. The missing client is given as nullopt.
    const BankDirectTransaction bankMove{.accountId = "acc_bank",
                                         .accountIdentity = "x",
                                         .amount = 50.0,
                                         .clientId = std::nullopt,
                                         .date = "2025-01-01",
                                         .isRevenue = true,
                                         .statement = "s",
                                         .id = "bank_1"};
    // Accounts are expected in the form that toServerJson writes, unlike the other records here,
    // which use toJson.
    const JsonWrite::Object account = Records::account().toServerJson();
    // Sent as a bare array with no wrapping object, which is why the row builds its body with
    // arrayOf and not docBody.
    const QList<JsonWrite::Object> accountMaps{{{"code", "1"}, {"name", "a"}}, {{"code", "2"}, {"name", "b"}}};
    // The header and the lines are expected separately: toJson goes under "entry" and linesToJson
    // under "items". Add and update expect the same body and differ in method, target and accepted
    // status.
    const JournalEntry entry{.id = "je-1",
                             .date = "2025-01-01 10:00:00.000",
                             .items = {JournalItem{.id = "jl-1", .accountId = "acc-1", .debit = 10.0}}};
    const Employee employee{.id = "e-1", .name = QStringLiteral("سعيد"), .division = "publishing"};
    // updateEmployeeTransaction is given only the employee id and this record, so the "et-1" at
    // the end of its target has to come from the id set here. addEmployeeTransaction expects the
    // same body at the address without it.
    const EmployeeTransaction employeeMove{.id = "et-1", .employeeId = "e-1", .type = QStringLiteral("سلفة")};
    const Attendance attendance{.id = "at-1", .employeeId = "e-1", .isPresent = true};
    const JsonWrite::Object settings{{"company_name", "Dar"}, {"address", "Cairo"}, {"phone", "1"}, {"email", "a@b"}};
    const JsonWrite::Object config{{"username", "admin"}, {"password", "pw"}};
    // The length is given because the data begins with a zero byte: without it QByteArray would
    // stop there and hold nothing. The 18 counts 4 escaped bytes, 13 of text and the closing zero
    // of the literal, so it must change along with the text. The bytes 0xff and 0xfe are not valid
    // UTF-8, so a detour through a string would alter the upload and fail the row.
    const QByteArray upload("\x00\x01\xff\xfe backup bytes", 18);

    // The smallest answers that fit each kind of call: an empty array for calls that load a list,
    // an empty object for the rest. Rows that give a fuller answer, such as getCompanyLogo or
    // createDbBackup, write it in place.
    const QByteArray list = "[]";
    const QByteArray object = "{}";
    // The answer for the next-number calls, which expect an object with a nextNumber member. The
    // value read from it is dropped by discard, so these rows check that the call succeeds and not
    // the number it returns.
    const QByteArray number = R"({"nextNumber": 7})";

    // clang-format off
    return {
        // catalogue
        {"getBooks", [] { return discard(ApiService::getBooks()); }, "GET", "/api/books", noBody(), {200}, list, kOtherRefused, "Failed to load books"},
        {"saveBook", [] { return ApiService::saveBook(Records::book()); }, "POST", "/api/books", jsonBody(book), {201}, object, kCreateRefused, "Failed to add book"},
        {"updateBook", [] { return ApiService::updateBook(Records::book()); }, "PUT", "/api/books/b-1", jsonBody(book), {200}, object, kOtherRefused, "Failed to update book"},
        {"deleteBook", [] { return ApiService::deleteBook("b-1"); }, "DELETE", "/api/books/b-1", noBody(), {200}, object, {201, 204, 500}, "Failed to delete book"},
        {"bulkUpdateBookPrices", [=] { return ApiService::bulkUpdateBookPrices(priceChange); }, "PUT", "/api/books/bulk-update-prices", jsonBody(priceChange), {200}, object, kOtherRefused, "Failed to bulk update prices"},
        {"getCategories", [] { return discard(ApiService::getCategories()); }, "GET", "/api/books/categories", noBody(), {200}, list, kOtherRefused, "Failed to load categories"},
        {"addCategory", [] { return ApiService::addCategory(BookCategory{"c-1", "Poetry"}); }, "POST", "/api/books/categories", jsonBody(JsonWrite::Object{{"id", "c-1"}, {"name", "Poetry"}}), {201}, object, kCreateRefused, "Failed to add category"},
        {"updateCategory", [] { return ApiService::updateCategory("c-1", "Prose"); }, "PUT", "/api/books/categories/c-1", jsonBody(JsonWrite::Object{{"name", "Prose"}}), {200}, object, kOtherRefused, "Failed to update category"},
        {"deleteCategory", [] { return ApiService::deleteCategory("c-1"); }, "DELETE", "/api/books/categories/c-1", noBody(), {200}, object, kOtherRefused, "Failed to delete category"},
        // parties
        {"getClients(false)", [] { return discard(ApiService::getClients(false)); }, "GET", "/api/clients?isSupplier=false", noBody(), {200}, list, kOtherRefused, "Failed to load clients"},
        {"getClients(true)", [] { return discard(ApiService::getClients(true)); }, "GET", "/api/clients?isSupplier=true", noBody(), {200}, list, kOtherRefused, "Failed to load clients"},
        {"addClient", [] { return ApiService::addClient(Records::client()); }, "POST", "/api/clients", jsonBody(client), {201}, object, kCreateRefused, "Failed to add client"},
        {"updateClient", [] { return ApiService::updateClient(Records::client()); }, "PUT", "/api/clients/cl-1", jsonBody(client), {200}, object, kOtherRefused, "Failed to update client"},
        {"deleteClient", [] { return ApiService::deleteClient("cl-1"); }, "DELETE", "/api/clients/cl-1", noBody(), {200}, object, kOtherRefused, "Failed to delete client"},
        {"getClientTransactions", [] { return discard(ApiService::getClientTransactions()); }, "GET", "/api/client-transactions", noBody(), {200}, list, kOtherRefused, "Failed to load client transactions"},
        // sales invoices and the walk-in register
        {"getSalesInvoices", [] { return discard(ApiService::getSalesInvoices()); }, "GET", "/api/sales-invoices", noBody(), {200}, list, kOtherRefused, "Failed to load sales invoices"},
        {"getSalesInvoice", [] { return discard(ApiService::getSalesInvoice("inv-1")); }, "GET", "/api/sales-invoices/inv-1", noBody(), {200, 404, 405}, R"({"id": "inv-1", "items": []})", kOtherRefused, "Failed to load sales invoice"},
        {"getNextSalesInvoiceNumber", [] { return discard(ApiService::getNextSalesInvoiceNumber()); }, "GET", "/api/sales-invoices/next-number", noBody(), {200}, number, {201, 404, 500}, "Failed to get next invoice number"},
        {"saveSalesInvoice", [=] { return ApiService::saveSalesInvoice(invoice, invoiceLines); }, "POST", "/api/sales-invoices",
         jsonBody(docBody("invoice", invoice.toJson(), {invoiceLines[0].toJson("inv-1"), invoiceLines[1].toJson("inv-1")})), {201}, object, kCreateRefused, "Failed to save sales invoice"},
        {"deleteSalesInvoice", [] { return ApiService::deleteSalesInvoice("inv-1"); }, "DELETE", "/api/sales-invoices/inv-1", noBody(), {200}, object, kOtherRefused, "Failed to delete sales invoice"},
        {"getPublicSalesRegister", [] { return discard(ApiService::getPublicSalesRegister()); }, "GET", "/api/sales-invoices/public-sales", noBody(), {200}, list, kOtherRefused, "HTTP {status}: {body}"},
        // quotations
        {"getQuotations", [] { return discard(ApiService::getQuotations()); }, "GET", "/api/quotations", noBody(), {200}, list, kOtherRefused, "Failed to load quotations"},
        {"getNextQuotationNumber", [] { return discard(ApiService::getNextQuotationNumber()); }, "GET", "/api/quotations/next-number", noBody(), {200}, number, {404, 500}, "Failed to get next quotation number"},
        {"saveQuotation", [=] { return ApiService::saveQuotation(quotation, quotationLines); }, "POST", "/api/quotations", jsonBody(docBody("quotation", quotation, quotationLines)), {201}, object, kCreateRefused, "Failed to save quotation [{status}]: {body}"},
        {"updateQuotation", [=] { return ApiService::updateQuotation(quotation, quotationLines); }, "PUT", "/api/quotations/q-1", jsonBody(docBody("quotation", quotation, quotationLines)), {200}, object, kOtherRefused, "Failed to update quotation"},
        {"deleteQuotation", [] { return ApiService::deleteQuotation("q-1"); }, "DELETE", "/api/quotations/q-1", noBody(), {200}, object, kOtherRefused, "Failed to delete quotation"},
        {"markQuotationAsConverted", [] { return ApiService::markQuotationAsConverted("q-1"); }, "PUT", "/api/quotations/q-1/convert", noBody(), {200}, object, kOtherRefused, "Failed to mark quotation as converted"},
        // sales returns
        {"getSalesReturns", [] { return discard(ApiService::getSalesReturns()); }, "GET", "/api/sales-returns", noBody(), {200}, list, kOtherRefused, "Failed to load sales returns"},
        {"getNextSalesReturnNumber", [] { return discard(ApiService::getNextSalesReturnNumber()); }, "GET", "/api/sales-returns/next-number", noBody(), {200}, number, {404, 500}, "Failed to get next return number"},
        {"saveSalesReturn", [=] { return ApiService::saveSalesReturn(salesReturn, returnLines); }, "POST", "/api/sales-returns",
         jsonBody(docBody("return", salesReturn.toJson(), {returnLines[0].toJson("sr-1")})), {201}, object, kCreateRefused, "Failed to save sales return: {body}"},
        {"deleteSalesReturn", [] { return ApiService::deleteSalesReturn("sr-1"); }, "DELETE", "/api/sales-returns/sr-1", noBody(), {200}, object, kOtherRefused, "Failed to delete sales return: {body}"},
        // packing lists
        {"getPackingLists", [] { return discard(ApiService::getPackingLists()); }, "GET", "/api/packing-lists", noBody(), {200}, list, kOtherRefused, "Failed to load packing lists"},
        {"getNextPackingNumber", [] { return discard(ApiService::getNextPackingNumber()); }, "GET", "/api/packing-lists/next-number", noBody(), {200}, number, {404, 500}, "Failed to get next packing number"},
        {"savePackingList", [=] { return ApiService::savePackingList(packing, packingLines); }, "POST", "/api/packing-lists", jsonBody(docBody("packing", packing, packingLines)), {201}, object, kCreateRefused, "Failed to save packing list [{status}]: {body}"},
        {"deletePackingList", [] { return ApiService::deletePackingList("p-1"); }, "DELETE", "/api/packing-lists/p-1", noBody(), {200}, object, kOtherRefused, "Failed to delete packing list"},
        // purchase invoices and returns
        {"getPurchaseInvoices", [] { return discard(ApiService::getPurchaseInvoices()); }, "GET", "/api/purchase-invoices", noBody(), {200}, list, kOtherRefused, "Failed to load purchase invoices"},
        {"getNextPurchaseInvoiceNumber", [] { return discard(ApiService::getNextPurchaseInvoiceNumber()); }, "GET", "/api/purchase-invoices/next-number", noBody(), {200}, number, {404, 500}, "Failed to get next purchase invoice number"},
        {"savePurchaseInvoice", [=] { return ApiService::savePurchaseInvoice(purchase, purchaseLines); }, "POST", "/api/purchase-invoices",
         jsonBody(docBody("invoice", purchase.toJson(), {purchaseLines[0].toJson("pi-1")})), {201}, object, kCreateRefused, "Failed to save purchase invoice: {body}"},
        {"deletePurchaseInvoice", [] { return ApiService::deletePurchaseInvoice("pi-1"); }, "DELETE", "/api/purchase-invoices/pi-1", noBody(), {200}, object, kOtherRefused, "Failed to delete purchase invoice: {body}"},
        {"getPurchaseReturns", [] { return discard(ApiService::getPurchaseReturns()); }, "GET", "/api/purchase-returns", noBody(), {200}, list, kOtherRefused, "Failed to load purchase returns"},
        {"getNextPurchaseReturnNumber", [] { return discard(ApiService::getNextPurchaseReturnNumber()); }, "GET", "/api/purchase-returns/next-number", noBody(), {200}, number, {404, 500}, "Failed to get next purchase return number"},
        {"savePurchaseReturn", [=] { return ApiService::savePurchaseReturn(purchaseReturn, purchaseReturnLines); }, "POST", "/api/purchase-returns",
         jsonBody(docBody("return", purchaseReturn.toJson(), {purchaseReturnLines[0].toJson("pr-1")})), {201}, object, kCreateRefused, "Failed to save purchase return: {body}"},
        {"deletePurchaseReturn", [] { return ApiService::deletePurchaseReturn("pr-1"); }, "DELETE", "/api/purchase-returns/pr-1", noBody(), {200}, object, kOtherRefused, "Failed to delete purchase return: {body}"},
        // house treasury and bank
        {"getHouseTransactions", [] { return discard(ApiService::getHouseTransactions()); }, "GET", "/api/house-treasury", noBody(), {200}, list, kOtherRefused, "Failed to load house transactions"},
        {"addHouseTransaction", [] { return ApiService::addHouseTransaction(Records::houseTransaction()); }, "POST", "/api/house-treasury", jsonBody(house), {200, 201}, object, {202, 500}, "Failed to add house transaction: {body}"},
        {"updateHouseTransaction", [] { return ApiService::updateHouseTransaction(Records::houseTransaction()); }, "PUT", "/api/house-treasury/h-1", jsonBody(house), {200}, object, kOtherRefused, "Failed to update house transaction: {body}"},
        {"deleteHouseTransaction", [] { return ApiService::deleteHouseTransaction("h-1"); }, "DELETE", "/api/house-treasury/h-1", noBody(), {200}, object, kOtherRefused, "Failed to delete house transaction: {body}"},
        {"getAccountStatement", [] { return discard(ApiService::getAccountStatement("acc_bank")); }, "GET", "/api/journal-entries/account-statement/acc_bank", noBody(), {200}, list, kOtherRefused, "Failed to load account statement"},
        {"addBankDirectTransaction", [=] { return ApiService::addBankDirectTransaction(bankMove); }, "POST", "/api/house-treasury/bank-transactions", jsonBody(bankMove.toJson()), {201}, object, kCreateRefused, "Failed to add bank transaction"},
        {"updateBankDirectTransaction", [=] { return ApiService::updateBankDirectTransaction("bank_1", bankMove); }, "PUT", "/api/house-treasury/bank-transactions/bank_1", jsonBody(bankMove.toJson()), {200}, object, kOtherRefused, "Failed to update bank transaction"},
        {"deleteBankDirectTransaction", [] { return ApiService::deleteBankDirectTransaction("bank_1"); }, "DELETE", "/api/house-treasury/bank-transactions/bank_1", noBody(), {200}, object, kOtherRefused, "Failed to delete bank transaction"},
        // chart of accounts and journal
        {"getAccounts", [] { return discard(ApiService::getAccounts()); }, "GET", "/api/accounts", noBody(), {200}, list, kOtherRefused, "Failed to load accounts"},
        {"addAccount", [] { return ApiService::addAccount(Records::account()); }, "POST", "/api/accounts", jsonBody(account), {201}, object, kCreateRefused, "Failed to add account"},
        {"bulkAddAccounts", [=] { return discard(ApiService::bulkAddAccounts(accountMaps)); }, "POST", "/api/accounts/bulk", jsonBody(arrayOf(accountMaps)), {201}, R"({"message":"2"})", kCreateRefused, "Failed to bulk add accounts"},
        {"deleteAccount", [] { return ApiService::deleteAccount("acc-1"); }, "DELETE", "/api/accounts/acc-1", noBody(), {200}, object, kOtherRefused, "Failed to delete account"},
        {"getJournalEntries", [] { return discard(ApiService::getJournalEntries()); }, "GET", "/api/journal-entries", noBody(), {200}, list, kOtherRefused, "Failed to load journal entries"},
        {"addJournalEntry", [=] { return ApiService::addJournalEntry(entry); }, "POST", "/api/journal-entries", jsonBody(docBody("entry", entry.toJson(), entry.linesToJson())), {201}, object, kCreateRefused, "Failed to add journal entry"},
        {"updateJournalEntry", [=] { return ApiService::updateJournalEntry("je-1", entry); }, "PUT", "/api/journal-entries/je-1", jsonBody(docBody("entry", entry.toJson(), entry.linesToJson())), {200}, object, kOtherRefused, "Failed to update journal entry"},
        {"deleteJournalEntry", [] { return ApiService::deleteJournalEntry("je-1"); }, "DELETE", "/api/journal-entries/je-1", noBody(), {200}, object, kOtherRefused, "Failed to delete journal entry"},
        {"getJournalCounts", [] { return discard(ApiService::getJournalCounts()); }, "GET", "/api/journal-entries/counts", noBody(), {200}, object, kOtherRefused, "Failed to load journal counts"},
        {"getTrialBalance", [] { return discard(ApiService::getTrialBalance()); }, "GET", "/api/journal-entries/trial-balance", noBody(), {200}, list, kOtherRefused, "Failed to load trial balance"},
        {"finalizePeriod", [] { return ApiService::finalizePeriod("2024-12-31"); }, "POST", "/api/journal-entries/finalize", jsonBody(JsonWrite::Object{{"date", "2024-12-31"}}), {200}, object, kOtherRefused, QStringLiteral("فشل ترحيل الفترة")},
        // staff
        {"getEmployees", [] { return discard(ApiService::getEmployees("publishing")); }, "GET", "/api/employees?division=publishing", noBody(), {200}, list, kOtherRefused, "Failed to load employees"},
        {"addEmployee", [=] { return ApiService::addEmployee(employee); }, "POST", "/api/employees", jsonBody(employee.toJson()), {201}, object, kCreateRefused, "Failed to add employee"},
        {"updateEmployee", [=] { return ApiService::updateEmployee("e-1", employee); }, "PUT", "/api/employees/e-1", jsonBody(employee.toJson()), {200}, object, kOtherRefused, "Failed to update employee"},
        {"deleteEmployee", [] { return ApiService::deleteEmployee("e-1"); }, "DELETE", "/api/employees/e-1", noBody(), {200}, object, kOtherRefused, "Failed to delete employee"},
        {"getEmployeeTransactions", [] { return discard(ApiService::getEmployeeTransactions("e-1")); }, "GET", "/api/employees/e-1/transactions", noBody(), {200}, list, kOtherRefused, "Failed to load employee transactions"},
        {"addEmployeeTransaction", [=] { return ApiService::addEmployeeTransaction("e-1", employeeMove); }, "POST", "/api/employees/e-1/transactions", jsonBody(employeeMove.toJson()), {201}, object, kCreateRefused, "Failed to add employee transaction"},
        {"updateEmployeeTransaction", [=] { return ApiService::updateEmployeeTransaction("e-1", employeeMove); }, "PUT", "/api/employees/e-1/transactions/et-1", jsonBody(employeeMove.toJson()), {200}, object, kOtherRefused, "Failed to update employee transaction"},
        {"deleteEmployeeTransaction", [] { return ApiService::deleteEmployeeTransaction("e-1", "et-1"); }, "DELETE", "/api/employees/e-1/transactions/et-1", noBody(), {200}, object, kOtherRefused, "Failed to delete employee transaction"},
        {"getEmployeeAttendance", [] { return discard(ApiService::getEmployeeAttendance("e-1")); }, "GET", "/api/employees/e-1/attendance", noBody(), {200}, list, kOtherRefused, "Failed to load attendance"},
        {"addAttendance", [=] { return ApiService::addAttendance(attendance); }, "POST", "/api/employees/attendance", jsonBody(attendance.toJson()), {201}, object, kCreateRefused, "Failed to add attendance"},
        {"updateAttendance", [=] { return ApiService::updateAttendance("at-1", attendance); }, "PUT", "/api/employees/attendance/at-1", jsonBody(attendance.toJson()), {200}, object, kOtherRefused, "Failed to update attendance"},
        // notes, settings, configuration, logo, clearing
        {"getNotes", [] { return discard(ApiService::getNotes()); }, "GET", "/api/notes", noBody(), {200}, list, kOtherRefused, "Failed to load notes"},
        {"getSettings", [] { return discard(ApiService::getSettings()); }, "GET", "/api/settings", noBody(), {200}, object, kOtherRefused, "Failed to load settings"},
        {"saveSettings", [=] { return ApiService::saveSettings(settings); }, "PUT", "/api/settings", jsonBody(settings), {200}, object, kOtherRefused, "Failed to save settings: {body}"},
        {"getAppConfig", [] { return discard(ApiService::getAppConfig()); }, "GET", "/api/settings/config", noBody(), {200}, object, kOtherRefused, "Failed to load config"},
        {"saveAppConfig", [=] { return ApiService::saveAppConfig(config); }, "PUT", "/api/settings/config", jsonBody(config), {200}, object, kOtherRefused, "Failed to save config"},
        {"getCompanyLogo", [] { return discard(ApiService::getCompanyLogo()); }, "GET", "/api/settings/logo", noBody(), {200}, R"({"logo":"aGk="})", kOtherRefused, "Failed to load company logo"},
        {"saveCompanyLogo", [] { return ApiService::saveCompanyLogo("aGk="); }, "PUT", "/api/settings/logo", jsonBody(JsonWrite::Object{{"logo", "aGk="}}), {200}, object, kOtherRefused, "Failed to save company logo"},
        {"clearAllData", [] { return ApiService::clearAllData(); }, "DELETE", "/api/settings/clear-data", noBody(), {200}, object, kOtherRefused, "Failed to clear data"},
        // backups: 200 only, POST included
        {"listBackups", [] { return discard(ApiService::listBackups()); }, "GET", "/api/backup/list", noBody(), {200}, object, kOtherRefused, QStringLiteral("فشل جلب قائمة النسخ الاحتياطية")},
        {"createDbBackup", [] { return discard(ApiService::createDbBackup()); }, "POST", "/api/backup/create-db", noBody(), {200}, R"({"file": "db_1.sql"})", kOtherRefused, QStringLiteral("فشل إنشاء النسخة الاحتياطية")},
        {"restoreDbBackup", [] { return discard(ApiService::restoreDbBackup("db_1.sql")); }, "POST", "/api/backup/restore-db", jsonBody(JsonWrite::Object{{"fileName", "db_1.sql"}}), {200}, object, kOtherRefused, QStringLiteral("فشل استرجاع النسخة الاحتياطية")},
        {"restoreDbFromFile", [=] { return discard(ApiService::restoreDbFromFile(upload)); }, "POST", "/api/backup/restore-db-file", rawBody(upload), {200}, object, kOtherRefused, QStringLiteral("فشل استرجاع النسخة الاحتياطية")},
        {"deleteBackup", [] { return ApiService::deleteBackup("db", "db_1.sql"); }, "DELETE", "/api/backup/db/db_1.sql", noBody(), {200}, object, kOtherRefused, QStringLiteral("فشل الحذف")},
        {"getBackupSchedule", [] { return discard(ApiService::getBackupSchedule()); }, "GET", "/api/backup/schedule", noBody(), {200}, object, kOtherRefused, QStringLiteral("فشل جلب الجدولة")},
        {"saveBackupSchedule", [] { return ApiService::saveBackupSchedule({.enabled = true, .hour = 3, .minute = 30}); }, "POST", "/api/backup/schedule", jsonBody(JsonWrite::Object{{"enabled", true}, {"hour", 3}, {"minute", 30}}), {200}, object, kOtherRefused, QStringLiteral("فشل حفظ الجدولة")},
        {"listFullBackups", [] { return discard(ApiService::listFullBackups()); }, "GET", "/api/backup/full-list", noBody(), {200}, object, kOtherRefused, QStringLiteral("فشل جلب قائمة النسخ الكاملة")},
        {"createFullBackup", [] { return discard(ApiService::createFullBackup()); }, "POST", "/api/backup/full-create", jsonBody(JsonWrite::Object{{"backupPath", nullptr}}), {200}, object, kOtherRefused, QStringLiteral("فشل إنشاء النسخة الكاملة")},
        {"restoreFullBackup", [] { return discard(ApiService::restoreFullBackup("full_1")); }, "POST", "/api/backup/full-restore", jsonBody(JsonWrite::Object{{"folderName", "full_1"}}), {200}, object, kOtherRefused, QStringLiteral("فشل الاستعادة الكاملة")},
        {"restoreFullBackupUpload", [=] { return discard(ApiService::restoreFullBackupUpload(upload)); }, "POST", "/api/backup/full-restore-upload", rawBody(upload), {200}, object, kOtherRefused, QStringLiteral("فشل الاستعادة من الملف")},
        {"deleteFullBackup", [] { return ApiService::deleteFullBackup("full_1"); }, "DELETE", "/api/backup/full/full_1", noBody(), {200}, object, kOtherRefused, QStringLiteral("فشل الحذف")},
    };
    // clang-format on
}

// Builds the rows on the first call and returns the same list after that. The row count, the data
// rows and the test body therefore all see one table, an index from operation_data stays valid in
// operation(), and the reference taken there doesn't dangle.
const QList<Operation> &table()
{
    static const QList<Operation> ops = operations();
    return ops;
}

} // namespace

// Qt Test runs the private slots: initTestCase first, cleanupTestCase last, and operation() once
// for each row that operation_data adds. One server and one sandbox serve all the rows, so
// operation() clears the server before each status. The server is declared before the sandbox and
// so outlives it.
class ApiServiceOperationsTest : public QObject
{
    Q_OBJECT

    TestSupport::ScriptedServer m_server;
    // Held by pointer so that it can be created in initTestCase and destroyed in cleanupTestCase,
    // and not with the test object itself.
    std::unique_ptr<ClientSandbox> m_sandbox;

    // Compares one recorded request with its row. It sits outside the slots section, so Qt Test
    // doesn't run it as a test. A failing QCOMPARE returns from this function only, so the caller
    // has to ask whether the test has failed.
    void checkRequest(const Operation &op, const RecordedRequest &request)
    {
        QCOMPARE(request.method, op.method);
        QCOMPARE(request.target, op.target);
        QCOMPARE(request.header("Authorization"), "Bearer " + kToken);
        // Rows without a body fall on the JSON side as well: getBooks must send application/json
        // although it sends no bytes.
        const QString contentType = op.body.kind == BodyKind::Raw ? "application/octet-stream" : "application/json";
        QCOMPARE(request.header("Content-Type"), contentType);
        switch (op.body.kind) {
        // The body itself is the failure message, so the output shows what was sent when nothing
        // should have been.
        case BodyKind::None: QVERIFY2(request.body.isEmpty(), request.body.constData()); break;
        case BodyKind::Object:
        case BodyKind::Array:
        case BodyKind::Raw: QCOMPARE(request.body, op.body.bytes); break;
        }
    }

private slots:
    // Points the client at the scripted server once for the whole class. The sandbox has to exist
    // before connect is called on it.
    void initTestCase()
    {
        m_sandbox = std::make_unique<ClientSandbox>();
        m_sandbox->connect(m_server.apiBase(), kToken);
        // Proves that the client took over the server's address before any row runs. If this
        // fails, Qt Test skips the test functions, so no operation is sent to some other address.
        QCOMPARE(ApiSession::baseUrl(), m_server.apiBase());
    }

    // Ends the sandbox here, while m_server still exists, and doesn't leave it to the destruction
    // of the test object.
    void cleanupTestCase() { m_sandbox.reset(); }

    // The number is kept by hand. A row lost from the table fails here, and a new operation needs
    // both its row and a higher number. The sum is 92 operations plus one extra row for the second
    // getClients call, which makes 93.
    void everyOperationIsInTheTable()
    {
        // 92 operations make a request (getClients has two rows); the two download
        // addresses make none.
        QCOMPARE(table().size(), 93);
    }

    // Passes only the index of each row, because a plain int needs no meta-type registration as
    // Operation would. The name serves as the tag, so a failure is reported as, for example,
    // operation(saveBook).
    void operation_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < table().size(); ++i)
            QTest::newRow(qPrintable(table().at(i).name)) << i;
    }

    // Runs one row in two passes: each accepted status must finish without an exception and send
    // the expected request, then each refused status must raise the expected failure. For saveBook
    // that is one call answered with 201, then two answered with 200 and 500. The first failure
    // ends the row.
    void operation()
    {
        QFETCH(int, row);
        const Operation &op = table().at(row);
        // Cuts off the query, because answers are scripted by path:
        // "/api/clients?isSupplier=false" becomes "/api/clients". A target without a question mark
        // stays whole. The query is not lost to the test, since checkRequest compares the full
        // target.
        const QString route = op.target.section('?', 0, 0);

        for (int status : op.accepted) {
            // Drops what the previous status left behind. Without it the check for exactly one
            // request would also count earlier ones.
            m_server.clear();
            m_server.script(op.method, route, status, op.answer);
            try {
                // Waits for the task to end, so the request has been recorded before the checks
                // below read it.
                await(op.call());
            } catch (const AppException &e) {
                // Turns the exception into a failure that names the status, which matters in rows
                // with several accepted ones, such as addHouseTransaction with 200 and 201. QFAIL
                // returns from the slot, so the request checks are skipped.
                QFAIL(qPrintable(QString("status %1 refused: %2").arg(status).arg(e.displayText())));
            }
            // Exactly one: a repeated call or an extra request fails the row even if the operation
            // itself succeeds.
            QCOMPARE(m_server.requests().size(), 1);
            checkRequest(op, m_server.lastRequest());
            // A failed comparison inside checkRequest has only left that helper. Without this line
            // the loop would go on with the next status after a failure.
            if (QTest::currentTestFailed()) return;
        }

        // The request is not compared again here, as the accepted pass has done that for the same
        // call. This pass looks at the exception and the number of requests.
        for (int status : op.refused) {
            m_server.clear();
            // HTTP allows no body with 204, so that answer goes out empty. The expected text below
            // makes the same distinction, and the two must stay in step.
            m_server.script(op.method, route, status, status == 204 ? QByteArray() : kRefusedBody, "text/plain");
            try {
                await(op.call());
                // Reached only if the call ended without an exception, which is the failure this
                // pass looks for.
                QFAIL(qPrintable(QString("status %1 was accepted").arg(status)));
            } catch (const ApiException &e) {
                const QString body = status == 204 ? QString() : QString::fromUtf8(kRefusedBody);
                // Works on a copy, because replace changes the string in place and the pattern in
                // the table is needed again for the next status.
                QString expected = op.failure;
                // For saveQuotation and status 500 the pattern "Failed to save quotation
                // [{status}]: {body}" becomes "Failed to save quotation [500]: refused by server".
                // A text without placeholders, such as "Failed to load books", stays as it is, so
                // for that row neither the status nor the body may show up in the message.
                expected.replace("{status}", QString::number(status)).replace("{body}", body);
                QCOMPARE(e.message(), expected);
                // The display form is the same message with a fixed prefix, as in "Exception:
                // Failed to load books".
                QCOMPARE(e.displayText(), "Exception: " + expected);
            }
            // A refused call must not be tried again: one request, then the exception.
            QCOMPARE(m_server.requests().size(), 1);
        }
    }
};

// Names the class to the test registry. The include below it is needed because a class with
// Q_OBJECT is defined in a .cpp, so its moc output has to be compiled as part of this same source.
PUBLISHING_TEST(ApiServiceOperationsTest)
#include "api_service_operations_test.moc"
