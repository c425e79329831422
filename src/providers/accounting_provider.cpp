#include "providers/accounting_provider.h"

#include "domain/chart_of_accounts.h"
#include "domain/final_accounts.h"
#include "models/app_exception.h"
#include "models/json_read.h"
#include "providers/load_failures.h"
#include "services/api_service.h"
#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>

AccountingProvider::AccountingProvider(QObject *parent) : QObject(parent) {}

AccountingProvider::~AccountingProvider() = default;

// ---- request bodies ----

JsonWrite::Object AccountingProvider::entryRequestMap(const JournalEntry &entry)
{
    return JsonWrite::Object{{QStringLiteral("id"), entry.id},
                             {QStringLiteral("date"), entry.date},
                             {QStringLiteral("description"), entry.description},
                             {QStringLiteral("reference"), entry.referenceId.value_or(QString())},
                             {QStringLiteral("referenceType"), entry.referenceType.value_or(QStringLiteral("manual"))},
                             {QStringLiteral("isPosted"), 1},
                             {QStringLiteral("type"), QStringLiteral("manual")},
                             {QStringLiteral("entryNumber"), 0}};
}

QList<JsonWrite::Object> AccountingProvider::lineRequestMaps(const JournalEntry &entry)
{
    QList<JsonWrite::Object> lines;
    lines.reserve(entry.items.size());
    for (const JournalItem &line : entry.items) {
        lines.append(JsonWrite::Object{{QStringLiteral("id"), line.id},
                                       {QStringLiteral("accountId"), line.accountId},
                                       {QStringLiteral("debit"), line.debit},
                                       {QStringLiteral("credit"), line.credit},
                                       {QStringLiteral("description"), line.memo.value_or(QString())},
                                       {QStringLiteral("statement"), QString()},
                                       {QStringLiteral("identity"), QString()}});
    }
    return lines;
}

JournalEntry AccountingProvider::parseEntry(const QJsonObject &map)
{
    QList<JournalItem> lines;
    const QJsonValue items = map.value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isNull()) {
        if (!items.isArray()) throw FormatException(QStringLiteral("Journal entry \"items\" is not a list"));
        for (const QJsonValue &item : items.toArray()) {
            if (!item.isObject()) throw FormatException(QStringLiteral("Journal line is not an object"));
            lines.append(JournalItem::fromMap(item.toObject()));
        }
    }
    return JournalEntry::fromMap(map, lines);
}

// ---- loading ----

QCoro::Task<void> AccountingProvider::loadData()
{
    QPointer<AccountingProvider> self(this);
    const quint64 load = ++m_loadsStarted;
    ++m_activeLoads;
    m_error.reset();
    m_errorFrom = load;
    emit changed();

    std::optional<QString> failure;
    try {
        QList<Account> accounts = co_await ApiService::getAccounts();
        if (!self) co_return;
        if (load >= m_accountsFrom) {
            m_accounts = std::move(accounts);
            m_accountsFrom = load;
            emit accountsChanged();
        }
        QList<QJsonObject> raw = co_await ApiService::getJournalEntriesRaw();
        if (!self) co_return;
        QList<JournalEntry> entries;
        entries.reserve(raw.size());
        for (const QJsonObject &map : std::as_const(raw))
            entries.append(parseEntry(map));
        // Freeing tens of thousands of parsed objects took longer than showing the journal.
        // Nothing else holds them, and their shared data counts references atomically.
        QThreadPool::globalInstance()->start([raw = std::move(raw)]() mutable { raw = {}; });
        if (load >= m_entriesFrom) {
            m_journalEntries = std::move(entries);
            m_entriesFrom = load;
            emit journalEntriesChanged();
        }
    } catch (...) {
        failure = logFailure(QStringLiteral("Error loading accounting data: "), std::current_exception());
    }
    if (!self) co_return;
    if (load >= m_errorFrom) {
        m_error = failure;
        m_errorFrom = load;
    }
    --m_activeLoads;
    emit changed();
}

QCoro::Task<void> AccountingProvider::reloadAfterWrite()
{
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
    const QList<Account> server = co_await ApiService::getAccounts();
    if (!self) co_return {};
    const ChartOfAccounts::IdFor idFor = [this](const QJsonObject &row) {
        return m_importIds.idFor(ImportIds::keyOf(row));
    };
    const QList<JsonWrite::Object> rows = ChartOfAccounts::importRows(sheetRows, server, idFor);
    const QJsonObject answer = co_await ApiService::bulkAddAccounts(rows);
    if (!self) co_return answer;
    m_importIds.done();
    co_await reloadAfterWrite();
    co_return answer;
}

QCoro::Task<void> AccountingProvider::addJournalEntry(JournalEntry entry)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::addJournalEntry(entryRequestMap(entry), lineRequestMaps(entry));
    if (self) co_await reloadAfterWrite();
}

QCoro::Task<void> AccountingProvider::updateJournalEntry(JournalEntry entry)
{
    QPointer<AccountingProvider> self(this);
    co_await ApiService::updateJournalEntry(entry.id, entryRequestMap(entry), lineRequestMaps(entry));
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
    const QList<QJsonObject> rows = co_await ApiService::getTrialBalance();
    co_return TrialBalance::read(rows);
}

QCoro::Task<int> AccountingProvider::journalCount(QString key)
{
    const QJsonObject answer = co_await ApiService::getJournalCounts();
    const std::optional<int> count = JsonRead::optionalInteger(answer, key.toLatin1().constData());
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
