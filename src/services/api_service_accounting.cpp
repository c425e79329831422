// House treasury, bank account, chart of accounts and journal.
#include "services/api_service.h"
#include "services/create_retries.h"
#include "services/document_reader.h"
#include "services/list_readers.h"

#include <QJsonArray>

namespace {
// Records of a list's objects by `read` (one per element; an element that is not an object
// fails the list), for ListReaders::fetchListIf: read on the pool, a piece at a time.
template <typename T, T (*read)(const QJsonObject &)>
struct ObjectsReader
{
    // Returns the whole list or fails. The first element that is not an object ends the reading,
    // so a caller never gets a shortened list, and an empty array gives an empty list.
    QList<T> operator()(const QJsonArray &array) const
    {
        // A named local, so it stays alive until the loop has read the last element. Written as an
        // unnamed temporary it would be gone at the end of this line.
        const JsonRead::SharedTexts sharedTexts;
        QList<T> records;
        records.reserve(array.size());
        for (int i = 0; i < array.size(); ++i) {
            // Checked before toObject(), which turns a value of another kind into an empty object.
            // Without the check such an element would slip through as a blank record instead of
            // failing the list.
            ListReaders::throwIfNotObject(array.at(i), i);
            records.append(read(array.at(i).toObject()));
        }
        return records;
    }
};
// Scanned from the text, as the business lists are: the bank's statement at a large office is
// 28,000 rows.
using StatementRowsReader = ListReaders::ListReader<BankStatementRow>;
using AccountsReader = ObjectsReader<Account, &Account::fromServerMap>;
// Read from the scanned text like the documents' lists: parsed whole, the 90 MB journal of a
// busy year was most of the bank's first opening.
using JournalReader = DocumentReader::StoredReader<JournalEntry, JournalItem>;

// Shared by both getAccountStatement overloads, so the plain and the validated reading ask for the
// same path and fail with the same text.
ApiRequest statementRequest(const QString &accountId)
{
    return ApiRequest::get("/journal-entries/account-statement/" + ApiTransport::pathSegment(accountId))
        .failure("Failed to load account statement");
}
} // namespace

// ---- house treasury ----

QCoro::Task<QList<HouseTransaction>> ApiService::getHouseTransactions()
{
    return ListReaders::fetchList<HouseTransaction>(
        ApiRequest::get("/house-treasury").failure("Failed to load house transactions"));
}

// The caller hands over the validator it holds and gets a ListAnswer instead of a bare list. Path
// and failure text repeat those of the plain overload, so a change to one belongs in both.
QCoro::Task<ListAnswer<HouseTransaction>> ApiService::getHouseTransactions(ListValidator held)
{
    return ListReaders::fetchListIf<HouseTransaction>(
        ApiRequest::get("/house-treasury").failure("Failed to load house transactions"), std::move(held));
}

// Goes through create(), and so through CreateRetries, while the update and the delete below use
// perform(). Both 200 and 201 count as success here; the other additions to the accounts in this
// group take 201 alone.
QCoro::Task<void> ApiService::addHouseTransaction(HouseTransaction movement)
{
    return create(ApiRequest::post("/house-treasury")
                      .body(movement.toJson())
                      .accept(200, 201)
                      .failure("Failed to add house transaction", FailureText::MessageBody));
}

// The path takes its id from the movement itself, so the caller must pass the stored movement's id
// inside the record. The whole movement is sent, not just the changed fields.
QCoro::Task<void> ApiService::updateHouseTransaction(HouseTransaction movement)
{
    return perform(ApiRequest::put("/house-treasury/" + ApiTransport::pathSegment(movement.id))
                       .body(movement.toJson())
                       .failure("Failed to update house transaction", FailureText::MessageBody));
}

QCoro::Task<void> ApiService::deleteHouseTransaction(QString id)
{
    return perform(ApiRequest::del("/house-treasury/" + ApiTransport::pathSegment(id))
                       .failure("Failed to delete house transaction", FailureText::MessageBody));
}

// ---- bank ----

QCoro::Task<QList<BankStatementRow>> ApiService::getAccountStatement(QString accountId)
{
    // The reader is passed explicitly because a statement can be very long; the house transactions
    // above leave the choice to fetchList.
    return ListReaders::fetchList<BankStatementRow>(statementRequest(accountId), StatementRowsReader{});
}

QCoro::Task<ListAnswer<BankStatementRow>> ApiService::getAccountStatement(QString accountId, ListValidator held)
{
    return ListReaders::fetchListIf<BankStatementRow>(statementRequest(accountId), std::move(held),
                                                      StatementRowsReader{});
}

// Bank movements live under the house treasury's path, one segment deeper, yet have their own
// record type and their own add, update and delete.
QCoro::Task<void> ApiService::addBankDirectTransaction(BankDirectTransaction movement)
{
    return create(ApiRequest::post("/house-treasury/bank-transactions")
                      .body(movement.toJson())
                      .accept(201)
                      .failure("Failed to add bank transaction"));
}

QCoro::Task<void> ApiService::updateBankDirectTransaction(QString id, BankDirectTransaction movement)
{
    // The id argument wins over the one the movement carries, so path and body are built from the
    // same id. Called with id "7" and a movement holding "3", the request goes to .../7 and the
    // body is written from a movement whose id is now "7".
    movement.id = id;
    return perform(ApiRequest::put("/house-treasury/bank-transactions/" + ApiTransport::pathSegment(id))
                       .body(movement.toJson())
                       .failure("Failed to update bank transaction"));
}

QCoro::Task<void> ApiService::deleteBankDirectTransaction(QString id)
{
    return perform(ApiRequest::del("/house-treasury/bank-transactions/" + ApiTransport::pathSegment(id))
                       .failure("Failed to delete bank transaction"));
}

// ---- chart of accounts ----

QCoro::Task<QList<Account>> ApiService::getAccounts()
{
    return ListReaders::fetchList<Account>(ApiRequest::get("/accounts").failure("Failed to load accounts"),
                                           AccountsReader{});
}

QCoro::Task<ListAnswer<Account>> ApiService::getAccounts(ListValidator held)
{
    return ListReaders::fetchListIf<Account>(ApiRequest::get("/accounts").failure("Failed to load accounts"),
                                             std::move(held), AccountsReader{});
}

QCoro::Task<void> ApiService::addAccount(Account account)
{
    // Accounts are written with toServerJson(), the counterpart of the fromServerMap() that
    // AccountsReader reads them with; the two have to agree on the server's keys.
    return create(
        ApiRequest::post("/accounts").body(account.toServerJson()).accept(201).failure("Failed to add account"));
}

// Awaits CreateRetries::send itself instead of returning create(), because create() drops the
// answer and the caller here wants the object the server sends back. An empty list is still
// posted; nothing returns early.
QCoro::Task<QJsonObject> ApiService::bulkAddAccounts(QList<JsonWrite::Object> accounts)
{
    JsonWrite::Array body;
    for (const JsonWrite::Object &account : accounts)
        body.append(account);
    // One request carries every account, so it is allowed the long silence that the backups and
    // the closing of a period also get.
    const ApiResponse r = co_await CreateRetries::send(ApiRequest::post("/accounts/bulk")
                                                           .body(body)
                                                           .accept(201)
                                                           .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                                                           .failure("Failed to bulk add accounts"));
    co_return r.object();
}

QCoro::Task<void> ApiService::deleteAccount(QString id)
{
    return perform(ApiRequest::del("/accounts/" + ApiTransport::pathSegment(id)).failure("Failed to delete account"));
}

// ---- journal ----

// Read while it arrives, a piece at a time on the list readers: the whole journal (about 90 MB
// at a year of 85,000 movements) parsed on the interface thread froze it for seconds.
QCoro::Task<QList<JournalEntry>> ApiService::getJournalEntries()
{
    // The text given to the reader is the same in both overloads, as are path and failure text, so
    // either way of loading the journal reads it alike.
    return ListReaders::fetchList<JournalEntry>(
        ApiRequest::get("/journal-entries").failure("Failed to load journal entries"), JournalReader{"Journal entry"});
}

QCoro::Task<ListAnswer<JournalEntry>> ApiService::getJournalEntries(ListValidator held)
{
    return ListReaders::fetchListIf<JournalEntry>(ApiRequest::get("/journal-entries")
                                                      .failure("Failed to load journal entries"),
                                                  std::move(held), JournalReader{"Journal entry"});
}

QCoro::Task<void> ApiService::addJournalEntry(JournalEntry entry)
{
    // The header and the lines travel together. An entry with two lines is sent as {"entry":
    // header, "items": [line, line]}, the shape documentBody gives the commercial documents too.
    return create(ApiRequest::post("/journal-entries")
                      .body(documentBody("entry", entry.toJson(), entry.linesToJson()))
                      .accept(201)
                      .failure("Failed to add journal entry"));
}

QCoro::Task<void> ApiService::updateJournalEntry(QString id, JournalEntry entry)
{
    // The full entry is sent again with all its lines. The id argument goes into the path alone
    // and is not copied into the entry, so the caller keeps the two in step.
    return perform(ApiRequest::put("/journal-entries/" + ApiTransport::pathSegment(id))
                       .body(documentBody("entry", entry.toJson(), entry.linesToJson()))
                       .failure("Failed to update journal entry"));
}

QCoro::Task<void> ApiService::deleteJournalEntry(QString id)
{
    return perform(
        ApiRequest::del("/journal-entries/" + ApiTransport::pathSegment(id)).failure("Failed to delete journal entry"));
}

QCoro::Task<QJsonObject> ApiService::getJournalCounts()
{
    // Awaited here, not passed to perform(), since the answer's body is the result.
    const ApiResponse r = co_await ApiTransport::send(
        ApiRequest::get("/journal-entries/counts").failure("Failed to load journal counts"));
    co_return r.object();
}

QCoro::Task<QList<QJsonObject>> ApiService::getTrialBalance()
{
    const ApiResponse r = co_await ApiTransport::send(
        ApiRequest::get("/journal-entries/trial-balance").failure("Failed to load trial balance"));
    // The rows are turned into objects right after the wait, without the hand-over to the
    // background that the quotations and packing lists get.
    co_return ListReaders::objectsOf(r.array());
}

QCoro::Task<void> ApiService::finalizePeriod(QString date)
{
    // A POST that goes through perform(), not create(), so CreateRetries takes no part in closing
    // a period. The body can be written inline because this function is not a coroutine: no
    // suspension falls between the initializer list and its use.
    return perform(ApiRequest::post("/journal-entries/finalize")
                       .silenceLimit(ApiTransport::kLongWorkSilenceMs)
                       .body(JsonWrite::Object{{"date", date}})
                       .failure(QStringLiteral("فشل ترحيل الفترة"), FailureText::ServerError));
}
