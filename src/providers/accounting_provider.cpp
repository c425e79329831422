/*
 * Holds the accounts and journal entries that screens show and passes accounting changes to the
 * server. A write awaits the server, then runs loadData, which refreshes both lists and emits the
 * change signals. An exception from the write reaches its caller, while one from loading is kept
 * in m_error. Loads can overlap, so each takes a number that decides whether its answers still
 * count. The reads at the end ask the server anew and leave the held lists alone.
 */
#include "providers/accounting_provider.h"

#include "domain/chart_of_accounts.h"
#include "domain/final_accounts.h"
#include "models/app_exception.h"
#include "models/json_read.h"
#include "providers/load_failures.h"
#include "services/api_service.h"
#include <QPointer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

AccountingProvider::AccountingProvider(QObject *parent) : QObject(parent)
{
    // One thread, so retired lists are freed one after another.
    m_retirer.setMaxThreadCount(1);
}

AccountingProvider::~AccountingProvider() = default;

// ---- loading ----

QCoro::Task<void> AccountingProvider::loadData()
{
    // The provider may be destroyed during any wait. The pointer then turns null, and no member
    // may be touched after a wait until it has been checked.
    QPointer<AccountingProvider> self(this);
    const quint64 load = ++m_loadsStarted;
    // A count and not a flag: with two loads running, the end of the first must not look like the
    // end of both.
    ++m_activeLoads;
    m_error.reset();
    m_errorFrom = load;
    emit changed();

    std::optional<QString> failure;
    try {
        ListAnswer<Account> accounts = co_await ApiService::getAccounts(m_accountsValidator);
        if (!self) co_return;
        // Drops answers that a later load has overtaken. If load 2's accounts arrive first,
        // m_accountsFrom becomes 2, and load 1's answer then fails 1 >= 2. The number moves on
        // even when the answer carries no records, since the held list is then confirmed as of
        // that load.
        if (load >= m_accountsFrom) {
            m_accountsFrom = load;
            if (accounts.records) {
                m_accounts = std::move(*accounts.records);
                // Replaced together with the list it belongs to: a validator for some other list
                // could make the server report no change to data that is not held here.
                m_accountsValidator = std::move(accounts.validator);
                emit accountsChanged();
            }
        }
        // Asked for with the validator of the journal held: reopening a screen that reloads
        // it moves nothing while it is unchanged.
        ListAnswer<JournalEntry> entries = co_await ApiService::getJournalEntries(m_entriesValidator);
        if (!self) co_return;
        if (load >= m_entriesFrom) {
            m_entriesFrom = load;
            if (entries.records) {
                // The new list is in place before the old one is handed away, and the signal comes
                // after both.
                retire(std::exchange(m_journalEntries, std::move(*entries.records)));
                m_entriesValidator = std::move(entries.validator);
                emit journalEntriesChanged();
            }
        } else if (entries.records) {
            // An overtaken answer can be just as large, so it is freed on the worker too.
            retire(std::move(*entries.records));
        }
    } catch (...) {
        // A failure while fetching the accounts also skips the journal request; lists already
        // replaced stay.
        failure = logFailure(QStringLiteral("Error loading accounting data: "), std::current_exception());
    }
    if (!self) co_return;
    // A load claims m_errorFrom when it starts, so if load 1 fails after load 2 has begun, 1 >= 2
    // is false and its error is not shown. A success stores none.
    if (load >= m_errorFrom) {
        m_error = failure;
        m_errorFrom = load;
    }
    --m_activeLoads;
    emit changed();
}

void AccountingProvider::retire(QList<JournalEntry> old)
{
    if (old.isEmpty()) return;
    // Freeing tens of thousands of entries took longer than showing the journal; the pages
    // they held go back at once, so that reopening a screen does not grow the process.
    m_retirer.start([old = std::move(old)]() mutable {
        // Emptied here and not by the lambda's own end, which would come after the trim and leave
        // it nothing to give back. QList shares its data, so entries that someone else still holds
        // live on.
        old = QList<JournalEntry>();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    });
}

QCoro::Task<void> AccountingProvider::reloadAfterWrite()
{
    // loadData catches loading errors, so a write that succeeded is not reported as failed because
    // the reload after it did.
    co_await loadData();
}

QCoro::Task<void> AccountingProvider::addAccount(Account account)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::addAccount(std::move(account));
    if (self) co_await reloadAfterWrite();
}

QCoro::Task<void> AccountingProvider::deleteAccount(QString id)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::deleteAccount(std::move(id));
    if (self) co_await reloadAfterWrite();
}

QCoro::Task<QJsonObject> AccountingProvider::importAccounts(QList<QVariantMap> sheetRows)
{
    QPointer<AccountingProvider> self(this);
    // Asks for the server's present list instead of using m_accounts, which may be out of date.
    const QList<Account> server = co_await ApiService::getAccounts();
    if (!self) co_return {};
    // May use `this`, because the rows are built right after the check above, with no wait in
    // between.
    const ChartOfAccounts::IdFor idFor = [this](const QJsonObject &row) {
        return m_importIds.idFor(ImportIds::keyOf(row));
    };
    const QList<JsonWrite::Object> rows = ChartOfAccounts::importRows(sheetRows, server, idFor);
    const QJsonObject answer = co_await ApiService::bulkAddAccounts(rows);
    // The upload has already happened, so its answer is returned even if the provider is gone.
    if (!self) co_return answer;
    // Reached only after the upload succeeded; when it throws, m_importIds is left as it was for
    // another try.
    m_importIds.done();
    co_await reloadAfterWrite();
    co_return answer;
}

QCoro::Task<void> AccountingProvider::addJournalEntry(JournalEntry entry)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::addJournalEntry(entry);
    if (self) co_await reloadAfterWrite();
}

QCoro::Task<void> AccountingProvider::updateJournalEntry(JournalEntry entry)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::updateJournalEntry(entry.id, entry);
    if (self) co_await reloadAfterWrite();
}

QCoro::Task<void> AccountingProvider::deleteJournalEntry(QString id)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::deleteJournalEntry(std::move(id));
    if (self) co_await reloadAfterWrite();
}

QCoro::Task<void> AccountingProvider::finalizePeriod(QString date)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::finalizePeriod(std::move(date));
    if (self) co_await reloadAfterWrite();
}

// ---- reads ----

QCoro::Task<QList<TrialBalance::Row>> AccountingProvider::getTrialBalance()
{
    // No member is touched after the wait, so unlike the writes this needs no QPointer.
    const QList<QJsonObject> rows = co_await ApiService::getTrialBalance();
    co_return TrialBalance::read(rows);
}

QCoro::Task<int> AccountingProvider::journalCount(QString key)
{
    const QJsonObject answer = co_await ApiService::getJournalCounts();
    // The temporary Latin-1 bytes last until the call returns, which is as long as the pointer is
    // needed.
    const std::optional<int> count = JsonRead::optionalInteger(answer, key.toLatin1().constData());
    // With no count under the key the result is 0, not an error.
    co_return count.value_or(0);
}

QCoro::Task<int> AccountingProvider::getTotalJournalEntriesCount()
{
    return journalCount(QStringLiteral("total"));
}

QCoro::Task<int> AccountingProvider::getManualJournalEntriesCount()
{
    return journalCount(QStringLiteral("manual"));
}

QCoro::Task<int> AccountingProvider::getAutomatedJournalEntriesCount()
{
    return journalCount(QStringLiteral("automated"));
}

QCoro::Task<QList<AccountingStatistics::Row>> AccountingProvider::getAccountsWithTransactionCount()
{
    const QList<TrialBalance::Row> rows = co_await getTrialBalance();
    co_return AccountingStatistics::read(rows);
}

// Each statement comes from one trial balance, so that its figures agree with each other.
QCoro::Task<FinalAccounts::Trading> AccountingProvider::getTradingAccount()
{
    const QList<TrialBalance::Row> rows = co_await getTrialBalance();
    co_return FinalAccounts::tradingAccount(rows);
}

QCoro::Task<FinalAccounts::ProfitAndLoss> AccountingProvider::getProfitAndLoss()
{
    const QList<TrialBalance::Row> rows = co_await getTrialBalance();
    co_return FinalAccounts::profitAndLoss(rows);
}

QCoro::Task<FinalAccounts::IncomeStatement> AccountingProvider::getIncomeStatementData()
{
    const QList<TrialBalance::Row> rows = co_await getTrialBalance();
    co_return FinalAccounts::incomeStatement(rows);
}

QCoro::Task<FinalAccounts::BalanceSheet> AccountingProvider::getBalanceSheetData()
{
    const QList<TrialBalance::Row> rows = co_await getTrialBalance();
    co_return FinalAccounts::balanceSheet(rows);
}
