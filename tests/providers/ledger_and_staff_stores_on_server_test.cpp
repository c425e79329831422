// The accounting and staff stores against the project's own server, started in-process,
// after a run of real documents: the trial balance balances through the store, the final
// accounts agree with it and with each other, the staff figures of a monthly and a daily
// employee follow what was recorded, and failed loads are kept and reported.
#include "domain/accounting_rules.h"
#include "domain/clock.h"
#include "domain/final_accounts.h"
#include "domain/trial_balance.h"
#include "models/app_exception.h"
#include "models/publishing_book_model.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_employee_provider.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "support/await.h"
#include "support/client_sandbox.h"
#include "support/local_server.h"
#include "support/record_builders.h"
#include "support/scripted_server.h"
#include "support/seeding.h"
#include "support/test_registry.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <algorithm>

using namespace TestSupport;

namespace {

// Gives a random identifier of 36 characters, without braces. The records built here carry their
// id from the start, so a test can find, change or delete them later without reading an id back
// from the server.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Called once the sandbox is connected to the server's address, since the login is itself a
// request to that server, and before the first call that reads or writes records.
void loginAdmin()
{
    await(ApiSession::login(LocalServer::adminUsername(), LocalServer::adminPassword()));
}

// Debit less credit over the rows of one account: positive when the debits are larger, negative
// when the credits are. Sales of 750 give -750 for "acc_sales". An id that no row carries gives 0,
// so a missing account fails a check against a figure other than zero.
double bal(const QList<TrialBalance::Row> &rows, const QString &id)
{
    double balance = 0;
    for (const TrialBalance::Row &row : rows)
        if (row.id == id) balance += row.amounts.debit - row.amounts.credit;
    return balance;
}

Attendance attendance(const QString &employeeId, const QDate &day, bool present, bool paid, double wage,
                      double overtime, double deduction)
{
    Attendance a;
    a.id = newId();
    a.employeeId = employeeId;
    a.date = day.startOfDay();
    a.isPresent = present;
    a.isPaid = paid;
    a.dailyWageAtTime = wage;
    a.overtime = overtime;
    a.deduction = deduction;
    a.division = "publishing";
    return a;
}

EmployeeTransaction movement(const QString &employeeId, const QString &type, double amount, const QDate &day)
{
    EmployeeTransaction t = TestSupport::Records::staffMovement(newId(), employeeId, type, amount, day);
    t.description = QStringLiteral("بيان");
    t.division = "publishing";
    return t;
}

Employee employee(const QString &name, const QString &type, double salary, double wage)
{
    Employee e = TestSupport::Records::employee(newId(), name, type, salary, wage);
    e.job = QStringLiteral("مصحح");
    e.hireDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
    return e;
}

} // namespace

class LedgerAndStaffStoresOnServerTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, even one that a failed check left early. The
    // date fixed by the staff test would otherwise stay set for the tests that run after it.
    void cleanup() { Clock::reset(); }

    void trialBalanceAndFinalAccountsAfterARunOfDocuments()
    {
        TestSupport::ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();

        const PublishingClient client = Seed::savedParty(QStringLiteral("مكتبة الشروق"), false);
        const PublishingClient supplier = Seed::savedParty(QStringLiteral("مطبعة الأمل"), true);
        // Buys 10 at 40 and sells 4 at 100 on credit; the next call buys 5 at 30 and sells 5 at 70
        // for cash. The last argument concerns the sale only: both purchases stay owed to the
        // supplier, 10 x 40 + 5 x 30 = 550.
        Seed::buyAndSell(supplier, client, 10, 40, 4, 100, false);
        Seed::buyAndSell(supplier, client, 5, 30, 5, 70, true);

        AccountingProvider store;
        await(store.loadData());
        QVERIFY2(!store.error(), qPrintable(store.lastLoadError()));
        QVERIFY(!store.isLoading());

        Account rent;
        rent.id = newId();
        rent.code = "6102";
        rent.name = QStringLiteral("الإيجار");
        rent.type = AccountType::expense;
        await(store.addAccount(rent));
        QVERIFY(std::any_of(store.accounts().cbegin(), store.accounts().cend(),
                            [&](const Account &a) { return a.id == rent.id; }));

        JournalEntry manual;
        manual.id = newId();
        manual.date = "2025-03-07 14:05:09.250";
        manual.description = QStringLiteral("إيجار مارس");
        // Two lines of the same amount, rent debited and the bank credited, keep the entry in
        // balance. The change to 120 below touches both sides for the same reason, as the trial
        // balance check relies on it.
        manual.items = {JournalItem{newId(), rent.id, 150, 0, std::nullopt},
                        JournalItem{newId(), "acc_bank", 0, 150, std::nullopt}};
        await(store.addJournalEntry(manual));
        // Searches the store's present list at each call and returns a copy, so the same lambda
        // shows the entry as added, as changed and, with no value, as deleted.
        auto findEntry = [&](const QString &id) {
            for (const JournalEntry &e : store.journalEntries())
                if (e.id == id) return std::optional<JournalEntry>(e);
            return std::optional<JournalEntry>();
        };
        QVERIFY(findEntry(manual.id));
        QVERIFY(AccountingRules::isEditableEntry(*findEntry(manual.id)));
        manual.items[0].debit = 120;
        manual.items[1].credit = 120;
        await(store.updateJournalEntry(manual));
        QCOMPARE(findEntry(manual.id)->items[0].debit, 120.0);
        int automatic = 0;
        for (const JournalEntry &e : store.journalEntries())
            automatic += AccountingRules::isManualEntry(e) ? 0 : 1;
        // The run saved four documents, two purchases and two sales. A lower bound leaves open how
        // many entries a document posts.
        QVERIFY(automatic >= 4);

        // These counts need the server, as the failed load test below shows, so comparing them
        // with the loaded entries checks the one against the other: the total is the one manual
        // entry plus the automatic ones.
        QCOMPARE(await(store.getTotalJournalEntriesCount()), int(store.journalEntries().size()));
        QCOMPARE(await(store.getManualJournalEntriesCount()), 1);
        QCOMPARE(await(store.getAutomatedJournalEntriesCount()), automatic);

        // The trial balance balances.
        const QList<TrialBalance::Row> rows = await(store.getTrialBalance());
        const TrialBalance::Amounts totals = TrialBalance::totals(rows);
        // Without this an empty trial balance would pass, since 0 and 0 also agree.
        QVERIFY(totals.debit > 0);
        QVERIFY(!TrialBalance::imbalance(totals.debit, totals.credit));
        QCOMPARE(await(store.getAccountsWithTransactionCount()).size(), rows.size());

        // Sales: 4 x 100 on credit and 5 x 70 cash; cost 4 x 40 + 5 x 30; rent 120.
        const FinalAccounts::Trading trading = await(store.getTradingAccount());
        // The ledger holds sales as a credit, so the debit less credit balance is -750 and its
        // sign is turned before comparing. From there gross profit is 750 - 310 = 440 and, less
        // the rent of 120, net profit is 320.
        QCOMPARE(trading.sales, -bal(rows, "acc_sales"));
        QCOMPARE(trading.sales, 750.0);
        QCOMPARE(trading.cogs, 310.0);
        QCOMPARE(trading.grossProfit, 440.0);
        const FinalAccounts::ProfitAndLoss pl = await(store.getProfitAndLoss());
        QCOMPARE(pl.grossProfit, trading.grossProfit);
        QCOMPARE(pl.totalExpenses, 120.0);
        QCOMPARE(pl.netProfit, 320.0);
        const FinalAccounts::IncomeStatement income = await(store.getIncomeStatementData());
        QCOMPARE(income.netProfit, pl.netProfit);
        QCOMPARE(income.totalIncome, 750.0);

        // The balance sheet balances against the same ledger.
        const FinalAccounts::BalanceSheet sheet = await(store.getBalanceSheetData());
        QCOMPARE(sheet.netProfit, pl.netProfit);
        QVERIFY2(!TrialBalance::imbalance(sheet.totalAssets, sheet.totalLiabilitiesAndEquity),
                 qPrintable(
                     QStringLiteral("%1 against %2").arg(sheet.totalAssets).arg(sheet.totalLiabilitiesAndEquity)));
        // The client still owes 400, the supplier is owed 550.
        QStringList liabilities;
        // Each line becomes "name=amount", so a failed check can print the whole list.
        // QString::number writes 550.0 as "550", without decimals.
        for (const FinalAccounts::Line &line : sheet.liabilities)
            liabilities << line.name + "=" + QString::number(line.amount);
        QVERIFY2(liabilities.contains(supplier.companyName + "=550"), qPrintable(liabilities.join(", ")));
        QCOMPARE(bal(rows, "client_" + client.id), 400.0);

        await(store.deleteJournalEntry(manual.id));
        QVERIFY(!findEntry(manual.id));

        // Closing the period once, then refused with the server's text.
        await(store.finalizePeriod("2025-03-31"));
        try {
            await(store.finalizePeriod("2025-03-31"));
            QFAIL("second closing passed");
        } catch (const ApiException &e) {
            QCOMPARE(e.message(), QStringLiteral("تم إقفال الفترة المالية بهذا التاريخ من قبل"));
        }
        QVERIFY(!store.error());
    }

    void failedAccountingLoadIsKeptAndReported()
    {
        TestSupport::ClientSandbox sandbox;
        // Held by a pointer so that the server can be shut down half-way through the test while
        // the store and the sandbox live on.
        auto server = std::make_unique<LocalServer>();
        sandbox.connect(server->apiBase());
        loginAdmin();
        AccountingProvider store;
        await(store.loadData());
        const qsizetype accounts = store.accounts().size();
        // A list that was empty from the start would also have the same size after the failure, so
        // there has to be something to keep.
        QVERIFY(accounts > 0);

        server.reset();
        QSignalSpy changed(&store, &AccountingProvider::changed);
        // Announced before the load that writes it. Qt Test fails the test if an announced message
        // does not come.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error loading accounting data: "));
        // The load itself ends without throwing and leaves its failure in error(). The calls
        // further down, which return figures, throw instead.
        await(store.loadData());
        QCOMPARE(changed.count(), 2);
        QVERIFY(!store.isLoading());
        QVERIFY(store.error());
        QCOMPARE(store.accounts().size(), accounts);
        QVERIFY_THROWS_EXCEPTION(AppException, await(store.getTrialBalance()));
        QVERIFY_THROWS_EXCEPTION(AppException, await(store.getTotalJournalEntriesCount()));
        QVERIFY_THROWS_EXCEPTION(AppException, await(store.getAccountsWithTransactionCount()));
    }

    void staffFiguresOfMonthlyAndDailyEmployees()
    {
        TestSupport::ClientSandbox sandbox;
        LocalServer server;
        sandbox.connect(server.apiBase());
        loginAdmin();
        // Makes June 2025 the current month for the store. The present and absent counts below
        // cover that month alone, so without a fixed date they would change with the day the test
        // runs.
        Clock::setFixed(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));

        PublishingEmployeeProvider store;
        QVERIFY(store.employees().isEmpty());
        const Employee monthly = employee(QStringLiteral("سعاد"), "monthly", 3000, 0);
        const Employee daily = employee(QStringLiteral("كريم"), "daily", 0, 150);
        await(store.addEmployee(monthly));
        await(store.addEmployee(daily));
        QCOMPARE(store.employees().size(), 2);
        QVERIFY(!store.isLoading());

        // The monthly employee: a paid present day, an absence later charged 50, an unpaid
        // present day of May, and his transactions.
        QVERIFY(await(store.getAttendance(monthly.id, 6, 2025)).isEmpty());
        await(store.saveAttendance(attendance(monthly.id, QDate(2025, 6, 2), true, true, 300, 20, 10)));
        await(store.recordAbsence(monthly.id, QDateTime(QDate(2025, 6, 3), QTime(13, 30)), 300));
        QList<Attendance> june = await(store.getAttendance(monthly.id, 6, 2025));
        QCOMPARE(june.size(), 2);
        QCOMPARE(june[1].isPresent, false);
        QCOMPARE(june[1].dailyWageAtTime, 300.0);
        Attendance charged = june[1];
        charged.deduction = 50;
        await(store.saveAttendance(charged)); // the day is in the month list: an update
        await(store.saveAttendance(attendance(monthly.id, QDate(2025, 5, 28), true, false, 300, 20, 10)));
        // A day that already has a record is left as it is.
        await(store.recordAbsence(monthly.id, QDateTime(QDate(2025, 6, 2), QTime(9, 0)), 300));
        // The paid record of 2 June has to come back unchanged and that of 3 June with the 50
        // charged. Had the second absence replaced or doubled the first day, the contents or the
        // length of the list would differ.
        QCOMPARE(await(store.getAttendance(monthly.id, 6, 2025)), (QList<Attendance>{june[0], charged}));
        QCOMPARE(await(store.getAttendance(monthly.id, 5, 2025)).size(), 1);

        // Three of the five fall in June: 100, 50 and 400. The 150 of May and the 190 of April
        // stay out of the month's list, yet they count in the figures checked later.
        for (const EmployeeTransaction &t :
             {movement(monthly.id, "إضافة", 100, QDate(2025, 6, 1)),
              movement(monthly.id, "غياب", 150, QDate(2025, 5, 20)),
              movement(monthly.id, "غياب", 50, QDate(2025, 6, 10)), movement(monthly.id, "خصم", 190, QDate(2025, 4, 1)),
              movement(monthly.id, "سلفة", 400, QDate(2025, 6, 5))})
            await(store.addEmployeeTransaction(t));
        QList<EmployeeTransaction> juneMovements = await(store.fetchTransactionsForMonth(monthly.id, 6, 2025));
        QCOMPARE(juneMovements.size(), 3);
        // The server answers in date order.
        QCOMPARE(juneMovements[1].type, QStringLiteral("سلفة"));
        // The advance was added last but is dated 5 June, between the movements of 1 and 10 June.
        // Its new amount of 500 is what the figures below include.
        EmployeeTransaction advance = juneMovements[1];
        advance.amount = 500;
        await(store.updateEmployeeTransaction(advance));
        const EmployeeTransaction stray = movement(monthly.id, "خصم", 999, QDate(2025, 6, 6));
        await(store.addEmployeeTransaction(stray));
        await(store.deleteEmployeeTransaction(stray.id, monthly.id));
        QCOMPARE(await(store.fetchTransactionsForMonth(monthly.id, 6, 2025)).size(), 3);

        // The daily employee: two unpaid present days of June and one of last year's June.
        for (const QDate &d : {QDate(2025, 6, 9), QDate(2025, 6, 10), QDate(2024, 6, 10)})
            await(store.saveAttendance(attendance(daily.id, d, true, false, 150, 0, 0)));

        QSignalSpy figuresChanged(&store, &PublishingEmployeeProvider::figuresChanged);
        await(store.fetchEmployees());
        QCOMPARE(figuresChanged.count(), 1);
        QVERIFY2(!store.hasLoadError(), qPrintable(store.lastLoadError()));
        // The 260 is the unpaid May day, 300 + 20 - 10 = 310, less the 50 charged for the absence;
        // the paid day adds nothing. The overtime of 140 is 20 + 20 from the two present days plus
        // the addition of 100.
        QCOMPARE(store.getEmployeeDue(monthly.id), 260.0);
        QCOMPARE(store.getEmployeeOvertime(monthly.id), 140.0);
        // Deductions and advances come to 960 together: 190, 500, 150 and 50 from the movements
        // and 10, 50 and 10 from the days, each amount once.
        QCOMPARE(store.getEmployeeDeductions(monthly.id), 410.0);
        QCOMPARE(store.getEmployeeAdvances(monthly.id), 550.0);
        QCOMPARE(store.getEmployeeAbsentAmount(monthly.id), 200.0);
        QCOMPARE(store.getEmployeePresent(monthly.id), 1);
        QCOMPARE(store.getEmployeeAbsent(monthly.id), 1);
        // 3000 + 140 - 410 - 550 = 2180. The absent amount of 200 is not taken off a second time.
        QCOMPARE(StaffDues::balance(monthly.monthlySalary, store.figuresOf(monthly.id)), 2180.0);

        QCOMPARE(store.getEmployeeDue(daily.id), 450.0);
        // The unpaid wages: the May day of the monthly employee, all three of the daily one.
        QCOMPARE(store.getEmployeeUnpaidWages(monthly.id), 300.0);
        QCOMPARE(store.getEmployeeUnpaidWages(daily.id), 450.0);
        QCOMPARE(store.getEmployeeUnpaidWages("nobody"), 0.0);
        // Only the two days of June 2025 are counted. The day in June 2024 matches the month but
        // not the year, although its wage is part of the 450 due.
        QCOMPARE(store.getEmployeePresent(daily.id), 2);
        QCOMPARE(store.getEmployeeAbsent(daily.id), 0);
        QCOMPARE(store.getEmployeeDue("nobody"), 0.0);

        Employee renamed = daily;
        renamed.name = QStringLiteral("كريم حسن");
        await(store.updateEmployee(renamed));
        QCOMPARE(store.employees()[1].name, renamed.name);
        await(store.deleteEmployee(daily.id));
        QCOMPARE(store.employees().size(), 1);
        QVERIFY(!store.hasFigures(daily.id));
        QVERIFY(store.hasFigures(monthly.id));
    }

    void failedStaffLoadsAreKeptAndReported()
    {
        TestSupport::ClientSandbox sandbox;
        auto server = std::make_unique<LocalServer>();
        sandbox.connect(server->apiBase());
        loginAdmin();
        PublishingEmployeeProvider store;
        const Employee kept = employee(QStringLiteral("سعاد"), "monthly", 3000, 0);
        const Employee gone = employee(QStringLiteral("كريم"), "monthly", 2000, 0);
        await(store.addEmployee(kept));
        await(store.addEmployee(gone));
        await(store.addEmployeeTransaction(movement(kept.id, "سلفة", 300, QDate(2025, 6, 5))));

        // Deleted behind the store's back: its history no longer loads; the other counts.
        await(ApiService::deleteEmployee(gone.id));
        // The dues are fetched for the store's own list, which still names the deleted employee,
        // so the server is asked for a history it refuses. That refusal is kept and not thrown,
        // and the other employee's figures are still worked out.
        await(store.fetchTotalDues());
        QVERIFY(store.hasLoadError());
        // The server says why in its own words.
        QVERIFY2(store.lastLoadError().contains(QStringLiteral("الموظف غير موجود")), qPrintable(store.lastLoadError()));
        QVERIFY(!store.hasFigures(gone.id));
        QCOMPARE(store.getEmployeeAdvances(kept.id), 300.0);

        // The server gone: the list stays, the failure is kept, loading ends.
        server.reset();
        await(store.fetchEmployees());
        QVERIFY(!store.isLoading());
        QCOMPARE(store.employees().size(), 2);
        QVERIFY(store.hasLoadError());
        // Reading one employee's month throws to its caller, where the list load above ends
        // without an exception.
        QVERIFY_THROWS_EXCEPTION(AppException, await(store.getAttendance(kept.id, 6, 2025)));
    }
};

PUBLISHING_TEST(LedgerAndStaffStoresOnServerTest)

#include "ledger_and_staff_stores_on_server_test.moc"
