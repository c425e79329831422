#pragma once
// The accounting store: the chart of accounts and the journal as last loaded, the account
// and journal writes and the period closing (each followed by a reload), and the figures
// the server computes or that are computed from its trial balance.
//
// A load never fails towards its caller: its failure is kept (error()) for the screens to
// show with a retry, and a list that was not replaced keeps its previous content. A write
// succeeds when its request succeeded; the reload after it keeps its own failure. The
// reads (trial balance, counts, statistics rows, final accounts) pass every failure on, so
// that an unreachable server never looks like an empty ledger.
#include "domain/accounting_statistics.h"
#include "domain/final_accounts.h"
#include "domain/trial_balance.h"
#include "models/accounting_models.h"
#include "services/api_transport.h"
#include "utils/record_id.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>
#include <optional>

class AccountingProvider : public QObject
{
    Q_OBJECT
public:
    // Loads nothing: the screens start the first load.
    explicit AccountingProvider(QObject *parent = nullptr);
    ~AccountingProvider() override;

    const QList<Account> &accounts() const { return m_accounts; }
    const QList<JournalEntry> &journalEntries() const { return m_journalEntries; }
    bool isLoading() const { return m_activeLoads > 0; }
    // Full text of the last completed load's failure ("Exception: ..." for the client's own).
    const std::optional<QString> &error() const { return m_error; }
    bool hasLoadError() const { return m_error.has_value(); }
    QString lastLoadError() const { return m_error.value_or(QString()); }

    // ---- loading and writes ----
    // Accounts, then journal entries. Notifies when it starts and when it ends. Each list is
    // asked for with the validator of the one held: one the server says is unchanged stays as
    // it is, and its own signal is not sent.
    QCoro::Task<void> loadData();
    QCoro::Task<void> addAccount(Account account);
    QCoro::Task<void> deleteAccount(QString id);
    // The accounts of a spreadsheet's rows (ChartOfAccounts::importRows, parents looked up on
    // the server's own list), sent in one request, then a reload; answers the server's
    // summary. Until an import succeeds its rows keep their ids, so that the same file
    // imported again after a failure of unknown outcome adds nothing twice.
    QCoro::Task<QJsonObject> importAccounts(QList<QVariantMap> sheetRows);
    // Sent as a manual entry; the server numbers it.
    QCoro::Task<void> addJournalEntry(JournalEntry entry);
    QCoro::Task<void> updateJournalEntry(JournalEntry entry);
    QCoro::Task<void> deleteJournalEntry(QString id);
    // The date text goes out as the caller wrote it.
    QCoro::Task<void> finalizePeriod(QString date);

    // ---- reads: a request each, no state change, failures passed on ----
    // The trial balance read once into rows (unreadable amounts recorded on their row).
    QCoro::Task<QList<TrialBalance::Row>> getTrialBalance();
    QCoro::Task<int> getTotalJournalEntriesCount();
    QCoro::Task<int> getManualJournalEntriesCount();
    QCoro::Task<int> getAutomatedJournalEntriesCount();
    // One statistics row per trial-balance row (AccountingStatistics::read).
    QCoro::Task<QList<AccountingStatistics::Row>> getAccountsWithTransactionCount();
    // The final accounts of one trial balance (FinalAccounts); a value the statement reads
    // that could not be read fails it.
    QCoro::Task<FinalAccounts::Trading> getTradingAccount();
    QCoro::Task<FinalAccounts::ProfitAndLoss> getProfitAndLoss();
    QCoro::Task<FinalAccounts::IncomeStatement> getIncomeStatementData();
    QCoro::Task<FinalAccounts::BalanceSheet> getBalanceSheetData();

signals:
    // Loading started or ended, a list replaced, the load failure kept or cleared.
    void changed();
    // One list replaced (changed() follows when the load ends).
    void accountsChanged();
    void journalEntriesChanged();

private:
    QCoro::Task<void> reloadAfterWrite();
    QCoro::Task<int> journalCount(QString key);

    // Frees a replaced journal off the interface thread, and hands its memory back.
    void retire(QList<JournalEntry> old);

    QList<Account> m_accounts;
    QList<JournalEntry> m_journalEntries;
    // The validators of the lists held.
    ListValidator m_accountsValidator;
    ListValidator m_entriesValidator;
    ImportIds m_importIds;
    std::optional<QString> m_error;
    int m_activeLoads = 0;
    // Overlapping loads: a list or failure is taken only from a load no older than the one
    // that last set it.
    quint64 m_loadsStarted = 0;
    quint64 m_accountsFrom = 0;
    quint64 m_entriesFrom = 0;
    quint64 m_errorFrom = 0;
    // One thread: the trim follows the journal it freed. Last, so that it is waited for first.
    QThreadPool m_retirer;
};
