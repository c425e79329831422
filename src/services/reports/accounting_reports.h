#pragma once
// The accounting reports: the trial balance, the general journal, the four final
// statements and the accounting statistics. Each takes the figures the screen shows and
// answers the bytes of one new PDF.
#include "domain/accounting_statistics.h"
#include "domain/final_accounts.h"
#include "domain/trial_balance.h"
#include "models/accounting_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <optional>

namespace AccountingReports {

// The trial balance: one row per account ("code", "name", debit and credit as the screen
// reads them) and the totals row.
QCoro::Task<QByteArray> generateTrialBalancePdf(QList<TrialBalance::Row> rows);
// The general journal: one row per line of the given entries; the two days only label the
// period.
QCoro::Task<QByteArray> generateJournalPdf(QList<Account> accounts, std::optional<QDate> endDate,
                                           QList<JournalEntry> entries, std::optional<QDate> startDate);
// The four final statements, each on pages of its own, as FinalAccounts computes them (the
// screen shows the same figures).
QCoro::Task<QByteArray> generateFinalReportsPdf(FinalAccounts::BalanceSheet balanceSheet,
                                                FinalAccounts::IncomeStatement incomeStatement,
                                                FinalAccounts::ProfitAndLoss profitAndLoss,
                                                FinalAccounts::Trading tradingAccount);
// The accounting statistics: four count boxes and one row per account row (the rows the
// screen shows; an unreadable balance prints "-").
QCoro::Task<QByteArray> generateAccountingStatisticsPdf(QList<AccountingStatistics::Row> rows, int automatedCount,
                                                        int manualCount, int totalCount);

} // namespace AccountingReports
