// The client's treasury, bank, chart-of-accounts and journal operations against the
// project's server started in-process: every answer must pass the client's strict readers,
// and the postings must show where the accounting and bank screens look for them.
#include "models/accounting_models.h"
#include "models/app_exception.h"
#include "models/bank_statement_row.h"
#include "models/journal_entry.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/transaction_models.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace TestSupport;
namespace Records = TestSupport::Records;

namespace {
// Fresh ids keep the records of one test apart without any counter.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A cash sale of one book through the bank.
QCoro::Task<PublishingSalesInvoice> sellForCash(PublishingClient client, double amount)
{
    // The client is taken by value, so the coroutine holds its own copy while it is suspended.
    const QString bookId = newId();
    // Part of the id goes into the name, so books from separate sales can be told apart.
    PublishingBook book = Records::book(bookId, QStringLiteral("بين القصرين ") + bookId.left(4));
    book.price = amount;
    book.cost = amount / 2;
    // The book is saved before the invoice, whose line refers to it by id.
    co_await ApiService::saveBook(book);
    PublishingSaleItem line = Records::saleLine(newId(), book.id, 1, amount);
    line.bookName = book.bookName;
    line.cost = amount / 2;
    auto invoice = Records::documentHeader<PublishingSalesInvoice>(newId(), "2025-03-01 11:15", amount);
    // The server hands out the number, so it is asked for right before saving.
    invoice.number = co_await ApiService::getNextSalesInvoiceNumber();
    invoice.partyId = client.id;
    invoice.partyName = client.companyName;
    invoice.isCash = true;
    // Together with isCash this sends the money to the bank account: the sale of 450 appears as a
    // debit of 450 on acc_bank and not among the treasury movements.
    invoice.paymentSource = "bank";
    const QList<PublishingSaleItem> lines{line};
    co_await ApiService::saveSalesInvoice(invoice, lines);
    co_return invoice;
}

// The accounting store's request body of a manual two-line entry.
// A manual entry of two lines as the journal screen writes it.
JournalEntry manualEntry(const QString &id, const QString &date, const QString &debitAccount,
                         const QString &creditAccount, double amount)
{
    // The reference fields stay unset. They are what separates a manual entry from one that the
    // server posts for a document.
    JournalEntry entry{.id = id, .date = date, .description = QStringLiteral("شراء أثاث للمكتب نقداً")};
    // The debit line comes first and the credit line second, with the same amount, so the entry
    // balances. The journal test reads the lines by these positions.
    entry.items = {JournalItem{.id = newId(), .accountId = debitAccount, .debit = amount, .credit = 0},
                   JournalItem{.id = newId(), .accountId = creditAccount, .debit = 0, .credit = amount}};
    return entry;
}

// Gives the server's refusal as text, or an empty text if the call succeeds, so comparing it with
// an expected message also catches a call that wrongly goes through. Exceptions other than
// ApiException pass on and fail the test.
QString failureOf(QCoro::Task<void> task)
{
    try {
        await(std::move(task));
    } catch (const ApiException &e) {
        return e.message();
    }
    return QString();
}
} // namespace

// init and cleanup run around each test, so each one has its own server, sandbox and login. The
// exact row counts and positions below rely on that.
class LedgerOnServerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LocalServer> server;
    std::unique_ptr<ClientSandbox> sandbox;

private slots:
    void init()
    {
        // The order matters: the server must exist before its origin can be saved, and the address
        // must be saved before the session is initialised and the login sent.
        server = std::make_unique<LocalServer>();
        sandbox = std::make_unique<ClientSandbox>();
        // The origin alone saved: the client adds "/api".
        Preferences::instance().setString("server_url", server->origin());
        await(ApiSession::init());
        await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
    }

    void cleanup()
    {
        // The client's side is taken down while the server is still there, in the reverse order of
        // init.
        sandbox.reset();
        server.reset();
    }

    void treasuryAndBankMovementsReadBackWithTheirPostings()
    {
        // Follows one client through a bank sale, a treasury expense and a bank deposit, checks
        // where each shows up, then changes and deletes the last two and checks that the balances
        // and statements follow.
        const PublishingClient client = Records::client(newId(), QStringLiteral("مكتبة الشروق"));
        await(ApiService::addClient(client));
        const PublishingSalesInvoice invoice = await(sellForCash(client, 450));

        HouseTransaction expense;
        expense.id = newId();
        expense.type = QStringLiteral("مصاريف");
        expense.amount = 200;
        expense.date = "2025-03-02 10:00";
        expense.description = QStringLiteral("صرف إلى مكتبة الشروق");
        expense.clientId = client.id;
        expense.clientName = client.companyName;
        await(ApiService::addHouseTransaction(expense));
        HouseTransaction expected = expense;
        // The balance isn't sent as a result but worked out by the server: this is the first
        // treasury movement, so 0 - 200 = -200. The other fields must come back as they were sent.
        expected.balanceAfter = -200;
        // Comparing the whole list also proves that the bank sale left no movement in the
        // treasury.
        QCOMPARE(await(ApiService::getHouseTransactions()), QList<HouseTransaction>{expected});

        // The server accepts only ids with this prefix, as the refusal at the end of this test
        // shows.
        const QString bankId = "bank_" + newId();
        // The other side of the deposit is the client, so clientId is set and accountId is not.
        // The update below turns this round.
        BankDirectTransaction deposit{.accountId = std::nullopt,
                                      .accountIdentity = "client",
                                      .amount = 300.0,
                                      .clientId = client.id,
                                      .date = "2025-03-03 09:30",
                                      .isRevenue = true,
                                      .statement = QStringLiteral("تحصيل بنكي من مكتبة الشروق"),
                                      .id = bankId};
        await(ApiService::addBankDirectTransaction(deposit));

        // The bank screen: the sale and the deposit, the deposit editable through its id.
        QList<BankStatementRow> rows = await(ApiService::getAccountStatement("acc_bank"));
        QCOMPARE(rows.size(), 2);
        // The rows are read by position: the sale is dated 1 March and the deposit 3 March.
        // referenceId leads from a row back to the document or movement behind it.
        QCOMPARE(rows[0].referenceId, invoice.id);
        QCOMPARE(rows[0].referenceType, QStringLiteral("publishing_invoice"));
        QCOMPARE(rows[0].debit, 450.0);
        QCOMPARE(rows[1].referenceId, bankId);
        QCOMPARE(rows[1].referenceType, QStringLiteral("client_receipt"));
        QCOMPARE(rows[1].offsetAccountName, client.companyName);
        QCOMPARE(rows[1].clientName, client.companyName);
        QCOMPARE(rows[1].accountIdentity, QStringLiteral("client"));

        // The client's statement: the invoice, the treasury payment and the bank receipt.
        QStringList kinds;
        for (const PublishingTransaction &m : await(ApiService::getClientTransactions())) {
            // The star marks cash movements, so kind and cash flag are checked in one text.
            if (m.clientId == client.id) kinds << m.type + (m.isCash ? "*" : "");
        }
        // Dates of 1, 2 and 3 March give this order. The treasury movement was saved under another
        // type and appears in the client's statement as a payment out.
        QCOMPARE(kinds, (QStringList{QStringLiteral("فاتورة مبيعات*"), QStringLiteral("صرف"), QStringLiteral("قبض")}));

        // Turns the deposit into an expense of 120 against an account. The id and date stay, so it
        // is still the second row, but its reference type changes and the amount moves to the
        // credit side.
        deposit.amount = 120.0;
        deposit.isRevenue = false;
        deposit.accountIdentity = "expense";
        deposit.clientId = std::nullopt;
        deposit.accountId = "acc_general_expense";
        await(ApiService::updateBankDirectTransaction(bankId, deposit));
        rows = await(ApiService::getAccountStatement("acc_bank"));
        QCOMPARE(rows[1].referenceType, QStringLiteral("bank_expense"));
        QCOMPARE(rows[1].credit, 120.0);
        await(ApiService::deleteBankDirectTransaction(bankId));
        // Only the sale is left, so deleting the movement also removed its posting.
        QCOMPARE(await(ApiService::getAccountStatement("acc_bank")).size(), 1);

        expense.amount = 50;
        await(ApiService::updateHouseTransaction(expense));
        // The balance is worked out anew from the changed amount, 0 - 50 = -50, and not added to
        // the old -200.
        QCOMPARE(await(ApiService::getHouseTransactions()).first().balanceAfter, -50.0);
        await(ApiService::deleteHouseTransaction(expense.id));
        QVERIFY(await(ApiService::getHouseTransactions()).isEmpty());

        // A bank create answered with anything but 201 would fail; a refused one says why.
        deposit.id = newId();
        QCOMPARE(failureOf(ApiService::addBankDirectTransaction(deposit)),
                 QStringLiteral("معرف الحركة البنكية يجب أن يبدأ بـ bank_"));
    }

    void chartAndJournalReadAsTheAccountingStoreReadsThem()
    {
        const PublishingClient client = Records::client(newId(), QStringLiteral("مكتبة الشروق"));
        await(ApiService::addClient(client));
        const PublishingSalesInvoice invoice = await(sellForCash(client, 300));

        QList<Account> accounts = await(ApiService::getAccounts());
        // Captures the list by reference, so after accounts is read again the same function
        // searches the new list.
        auto find = [&](const QString &id) {
            for (const Account &a : accounts)
                if (a.id == id) return std::optional<Account>(a);
            return std::optional<Account>();
        };
        QVERIFY(find("acc_bank") && find("acc_bank")->isSystem);
        QCOMPARE(find("acc_sales")->type, AccountType::revenue);
        QCOMPARE(find("acc_receivable")->parentId, std::optional<QString>());
        // The client has an account of its own under receivables, with an id made from the
        // client's id and the company name as its name. It isn't a system account.
        const std::optional<Account> own = find("client_" + client.id);
        QVERIFY(own);
        QCOMPARE(own->parentId, std::optional<QString>("acc_receivable"));
        QCOMPARE(own->name, client.companyName);
        QVERIFY(!own->isSystem);

        Account rent;
        rent.id = newId();
        rent.code = "6102";
        rent.name = QStringLiteral("الإيجار");
        rent.type = AccountType::expense;
        await(ApiService::addAccount(rent));
        const QJsonObject answer =
            await(ApiService::bulkAddAccounts({JsonWrite::Object{{"id", newId()},
                                                                 {"code", "1201"},
                                                                 {"name", QStringLiteral("الأثاث")},
                                                                 {"type", QStringLiteral("الأصول")},
                                                                 {"parentId", nullptr},
                                                                 {"balance", 0},
                                                                 {"isSystemAccount", false}}}));
        // The answer's message carries the number of accounts added, here one.
        QCOMPARE(answer.value("message").toString(), QStringLiteral("1 حساب"));
        accounts = await(ApiService::getAccounts());
        // Compares the whole account, so each field compared must come back from the server as it
        // was sent.
        QVERIFY(find(rent.id) == std::optional<Account>(rent));

        const QString entryId = newId();
        await(ApiService::addJournalEntry(manualEntry(entryId, "2025-03-07 14:05:09.250", rent.id, "acc_cash", 150)));
        QList<JournalEntry> journal = await(ApiService::getJournalEntries());
        // One entry was posted by the sale and one was written by hand. The sale is dated 1 March
        // and the manual entry 7 March, which gives the positions used below.
        QCOMPARE(journal.size(), 2);
        // A copy, because journal is read again further down and the id is still needed for the
        // refused deletion.
        const JournalEntry automatic = journal[0];
        QCOMPARE(automatic.referenceId, std::optional<QString>(invoice.id));
        QCOMPARE(automatic.referenceType, std::optional<QString>("publishing_invoice"));
        const JournalEntry manual = journal[1];
        QCOMPARE(manual.id, entryId);
        // Unset, not empty: a manual entry has no source document.
        QCOMPARE(manual.referenceType, std::optional<QString>());
        QCOMPARE(manual.referenceId, std::optional<QString>());
        // The time comes back to the millisecond, exactly as it was sent.
        QCOMPARE(manual.date, QStringLiteral("2025-03-07 14:05:09.250"));
        QCOMPARE(manual.items.size(), 2);
        QCOMPARE(manual.items[0].accountId, rent.id);
        QCOMPARE(manual.items[0].debit, 150.0);
        QCOMPARE(manual.items[0].memo, std::optional<QString>());

        // The update replaces the lines as well: the credit moves from acc_cash to acc_bank and
        // the amount from 150 to 90.
        await(ApiService::updateJournalEntry(entryId,
                                             manualEntry(entryId, "2025-03-08 00:00:00.000", rent.id, "acc_bank", 90)));
        journal = await(ApiService::getJournalEntries());
        QCOMPARE(journal[1].items[1].accountId, QStringLiteral("acc_bank"));
        QCOMPARE(journal[1].items[1].credit, 90.0);
        // An automatic entry can't be deleted on its own, since it belongs to the invoice that
        // caused it.
        QCOMPARE(failureOf(ApiService::deleteJournalEntry(automatic.id)),
                 QStringLiteral("القيود التلقائية تحذف مع مصدرها"));

        const QJsonObject counts = await(ApiService::getJournalCounts());
        // The refused deletion left both entries in place: one manual and one automatic make two.
        QCOMPARE(counts.value("total").toInteger(), 2);
        QCOMPARE(counts.value("manual").toInteger(), 1);
        QCOMPARE(counts.value("automated").toInteger(), 1);

        // Trial-balance rows: texts where the final accounts read texts, and balanced totals.
        double debit = 0;
        double credit = 0;
        for (const QJsonObject &row : await(ApiService::getTrialBalance())) {
            for (const char *key : {"id", "code", "name", "type", "parentid"})
                QVERIFY2(row.value(key).isString(), key);
            debit += row.value("debit").toDouble();
            credit += row.value("credit").toDouble();
        }
        // Without this check an empty trial balance would pass, as 0 equals 0.
        QVERIFY(debit > 0);
        QCOMPARE(debit, credit);

        QCOMPARE(failureOf(ApiService::deleteAccount("acc_cash")), QStringLiteral("لا يمكن حذف حسابات النظام"));
        // The manual entry still debits the rent account. Once that entry is deleted, the same
        // call succeeds, so the next two lines can't be swapped.
        QCOMPARE(failureOf(ApiService::deleteAccount(rent.id)), QStringLiteral("لا يمكن حذف حساب عليه قيود"));
        await(ApiService::deleteJournalEntry(entryId));
        await(ApiService::deleteAccount(rent.id));
        accounts = await(ApiService::getAccounts());
        QVERIFY(!find(rent.id));
    }

    void periodClosingRefusalsCarryTheServersText()
    {
        // Nothing has been sold on this fresh server yet, so there is no balance to close.
        QCOMPARE(failureOf(ApiService::finalizePeriod("2025-03-31")), QStringLiteral("لا توجد أرصدة لإقفالها"));
        // This client is never added to the server, and the sale is still expected to go through.
        // Its date, 1 March, lies within the period closed next.
        await(sellForCash(Records::client(newId(), QStringLiteral("عميل نقدى")), 100));
        await(ApiService::finalizePeriod("2025-03-31"));
        // The first closing went through, so the same date is now refused with a different message
        // from the one at the start.
        QCOMPARE(failureOf(ApiService::finalizePeriod("2025-03-31")),
                 QStringLiteral("تم إقفال الفترة المالية بهذا التاريخ من قبل"));
    }
};

PUBLISHING_TEST(LedgerOnServerTest)
#include "ledger_on_server_test.moc"
