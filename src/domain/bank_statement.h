#pragma once
// Figures over the bank account's statement rows.
#include "models/bank_statement_row.h"

#include <QList>

namespace BankStatement {

// The balance of the rows: the sum of each row's debit less its credit.
double bankBalance(const QList<BankStatementRow> &rows);

} // namespace BankStatement
