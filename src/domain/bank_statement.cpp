#include "domain/bank_statement.h"

namespace BankStatement {

double bankBalance(const QList<BankStatementRow> &rows)
{
    double balance = 0;
    for (const BankStatementRow &row : rows)
        balance += row.debit - row.credit;
    return balance;
}

} // namespace BankStatement
