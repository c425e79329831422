#pragma once
// The statements of an account: a client's or supplier's account statement, the house
// treasury statement and the bank statement. Each takes what the screen shows and answers
// the bytes of one new PDF.
#include "domain/party_statement.h"
#include "models/bank_statement_row.h"
#include "models/transaction_models.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace StatementReports {

// The account statement "كشف حساب" of one party (none: all): the screen's rows and totals
// as they are.
QCoro::Task<QByteArray> generatePublishingClientTreasuryReport(std::optional<QString> partyName,
                                                               std::optional<QString> currency,
                                                               PartyStatement::Statement statement);
// The house treasury statement of exactly the movements given; names and days only label
// the header.
QCoro::Task<QByteArray> generatePublishingHouseTreasuryReport(std::optional<QString> clientName,
                                                              std::optional<QDate> end, std::optional<QDate> start,
                                                              std::optional<QString> supplierName,
                                                              QList<HouseTransaction> movements);
// The bank statement of the rows given, with the caller's totals and account balance.
QCoro::Task<QByteArray> generateBankReport(std::optional<QString> clientName, std::optional<QDate> end,
                                           std::optional<QDate> start, std::optional<QString> supplierName,
                                           QList<BankStatementRow> rows, double balance, double withdrawals,
                                           double deposits);
// The printed label of a bank operation code.
QString translateBankType(const std::optional<QString> &code);

} // namespace StatementReports
