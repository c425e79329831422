/*
 * Computes account statements and the client and supplier balances from the full lists of accounts
 * and journal entries. Ledger::build gathers the lines of one account and its direct children,
 * sorts them by date and then runs the balance over the sorted rows. For the sub-ledger,
 * individualBalances makes one map of balances, which clients and suppliers each filter by parent
 * and sign. Nothing is cached, so changed entries need a new call.
 */
#include "domain/ledgers.h"

#include "domain/accounting_rules.h"
#include "domain/list_filters.h"

#include <algorithm>

namespace {

const Account *findAccount(const QList<Account> &accounts, const QString &id)
{
    for (const Account &account : accounts)
        if (account.id == id) return &account;
    return nullptr;
}

} // namespace

namespace Ledger {

QString Row::statement() const
{
    // For a sub-account's line build always fills the memo, so the parentheses appear even when
    // the journal line had no memo.
    return memo.isEmpty() ? description : description + QStringLiteral(" (") + memo + QLatin1Char(')');
}

QString Row::day() const
{
    return Filters::dayText(date);
}

QList<Account> chooserAccounts(const QList<Account> &accounts, const std::optional<QString> &chosenId)
{
    QList<Account> items;
    bool chosenListed = false;
    for (const Account &account : accounts) {
        // A parent that is present but empty still counts as a parent here, so such an account is
        // listed only if its id starts with "acc_".
        if (!account.parentId || account.id.startsWith(QLatin1String("acc_"))) {
            items.append(account);
            chosenListed = chosenListed || (chosenId && account.id == *chosenId);
        }
    }
    if (chosenId && !chosenListed) {
        // A chosen id that no account has adds nothing.
        if (const Account *chosen = findAccount(accounts, *chosenId)) items.append(*chosen);
    }
    return items;
}

View build(const QList<Account> &accounts, const QList<JournalEntry> &entries, const QString &accountId)
{
    const Account *found = findAccount(accounts, accountId);
    const QString code = found ? found->code : QString();
    const AccountType type = found ? found->type : AccountType::asset;

    // The account itself and its direct sub-accounts (by parent id or by the parent's code).
    // An empty code names no parent: top-level accounts written with an empty parent text
    // are not anybody's sub-accounts.
    QHash<QString, QString> subAccountNames;
    // One level only: children of a sub-account are left out. With id "acc_receivable" and code
    // "1103", an account is included when its parent text is either of them.
    for (const Account &account : accounts) {
        if (account.id == accountId || !account.parentId) continue;
        if (*account.parentId == accountId || (!code.isEmpty() && *account.parentId == code))
            subAccountNames.insert(account.id, account.name);
    }

    View view;
    view.debitNature = AccountingRules::hasDebitNature(type);
    for (const JournalEntry &entry : entries) {
        for (const JournalItem &line : entry.items) {
            const bool own = line.accountId == accountId;
            // Works line by line, so an entry that touches both the account and a child gives a
            // row for each.
            if (!own && !subAccountNames.contains(line.accountId)) continue;
            Row row;
            row.date = entry.date;
            row.description = entry.description;
            row.debit = line.debit;
            row.credit = line.credit;
            row.memo = line.memo.value_or(QString());
            if (!own) row.memo += QStringLiteral(" [من ") + subAccountNames.value(line.accountId) + QLatin1Char(']');
            view.totalDebit += line.debit;
            view.totalCredit += line.credit;
            view.rows.append(row);
        }
    }
    // Dates compare as texts, character by character.
    std::stable_sort(view.rows.begin(), view.rows.end(),
                     [](const Row &a, const Row &b) { return QString::compare(a.date, b.date) < 0; });
    // Must follow the sort, because each balance depends on the rows before it. Debit 100 and then
    // credit 30 give 100 and 70 for a debit-nature account, -100 and -70 for the other kind.
    double running = 0;
    for (Row &row : view.rows) {
        running += view.debitNature ? row.debit - row.credit : row.credit - row.debit;
        row.balance = running;
    }
    view.currentBalance = view.debitNature ? view.totalDebit - view.totalCredit : view.totalCredit - view.totalDebit;
    return view;
}

} // namespace Ledger

namespace SubLedger {

namespace {

// `sign` flips the displayed balance: with -1, a stored -250 is shown and totalled as 250. An
// account absent from `balances` counts as 0.
Group groupOf(const QList<Account> &accounts, const QHash<QString, double> &balances, const QString &parentId,
              const QString &defaultCode, double sign)
{
    const Account *parent = findAccount(accounts, parentId);
    // The default code is used only when the parent account is not found. A parent found with an
    // empty code leaves matching by id alone, so accounts with an empty parent text are not drawn
    // in.
    const QString parentCode = parent ? parent->code : defaultCode;
    Group group;
    for (const Account &account : accounts) {
        if (!account.parentId) continue;
        if (*account.parentId != parentId && (parentCode.isEmpty() || *account.parentId != parentCode)) continue;
        const double shown = sign * balances.value(account.id, 0.0);
        // Both lists grow together, so index i in one belongs to index i in the other.
        group.accounts.append(account);
        group.balances.append(shown);
        group.total += shown;
    }
    return group;
}

} // namespace

QHash<QString, double> individualBalances(const QList<Account> &accounts, const QList<JournalEntry> &entries)
{
    QHash<QString, double> balances;
    for (const Account &account : accounts)
        balances.insert(account.id, account.initialBalance);
    // Runs after the opening balances are in, since insert would overwrite sums already made. An
    // opening 200 with debit 50 and credit 80 ends at 170; an id without an account starts from 0
    // through operator[].
    for (const JournalEntry &entry : entries)
        for (const JournalItem &line : entry.items)
            balances[line.accountId] += line.debit - line.credit;
    return balances;
}

Group clients(const QList<Account> &accounts, const QHash<QString, double> &balances)
{
    return groupOf(accounts, balances, QLatin1String(receivableId), QStringLiteral("1103"), 1);
}

// Expects the same debit-minus-credit map as clients, not one already negated.
Group suppliers(const QList<Account> &accounts, const QHash<QString, double> &balances)
{
    return groupOf(accounts, balances, QLatin1String(payableId), QStringLiteral("2101"), -1);
}

} // namespace SubLedger
