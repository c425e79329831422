#pragma once
// The general ledger (one account with its direct sub-accounts, running balance by the
// account's nature) and the sub-ledger of clients and suppliers, computed from the
// accounting store's accounts and journal entries.
#include "models/accounting_models.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace Ledger {

struct Row
{
    QString date; // the entry's date text
    QString description; // the entry's description
    double debit = 0;
    double credit = 0;
    QString memo; // the line's memo, plus " [من " name "]" for a sub-account's line
    double balance = 0; // running balance after this row

    // The description, followed by " (" memo ")" when the memo is not empty.
    QString statement() const;
    // The date text up to its first blank.
    QString day() const;
};

struct View
{
    QList<Row> rows; // by date text, ascending; rows of equal dates keep the journal's order
    double totalDebit = 0;
    double totalCredit = 0;
    double currentBalance = 0;
    bool debitNature = true;
};

// The accounts offered by the chooser: top-level accounts (no parent at all) and the
// server's own "acc_" accounts, in the store's order; a chosen account that is not among
// them is appended.
QList<Account> chooserAccounts(const QList<Account> &accounts, const std::optional<QString> &chosenId);

// The statement of one account. An id the store no longer holds reads as an asset with an
// empty code. The account's opening balance is not used.
View build(const QList<Account> &accounts, const QList<JournalEntry> &entries, const QString &accountId);

} // namespace Ledger

namespace SubLedger {

inline constexpr const char *receivableId = "acc_receivable";
inline constexpr const char *payableId = "acc_payable";

// Opening balance plus every line's debit minus credit, per account id (ids of lines whose
// account the store does not hold included).
QHash<QString, double> individualBalances(const QList<Account> &accounts, const QList<JournalEntry> &entries);

struct Group
{
    QList<Account> accounts;
    QList<double> balances; // as shown, one per account
    double total = 0;
};

// Clients' own accounts: parent "acc_receivable" or the receivables code (1103 without
// that account); balances debit minus credit.
Group clients(const QList<Account> &accounts, const QHash<QString, double> &balances);
// Suppliers' own accounts: parent "acc_payable" or the payables code (2101 without that
// account); balances negated, credit minus debit.
Group suppliers(const QList<Account> &accounts, const QHash<QString, double> &balances);

} // namespace SubLedger
