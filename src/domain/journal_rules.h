#pragma once
// The general journal and the manual entry form: which entries a day range shows, how a
// journal line names its account, and how the two-line manual entry is read from the form
// and written back into it.
#include "models/accounting_models.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace JournalRules {

// The day of a date text as the range compares it; invalid when it cannot be read. Read
// once per entry when the journal arrives, so that a change of range compares days only.
QDate dayKey(const QString &dateText);
// Both bounds inclusive; a day that cannot be read (invalid) is always inside.
bool isDayInRange(const QDate &day, const std::optional<QDate> &from, const std::optional<QDate> &to);
bool isInDateRange(const QString &dateText, const std::optional<QDate> &from, const std::optional<QDate> &to);

// The entries of the range, in the journal's order.
QList<JournalEntry> entriesInRange(const QList<JournalEntry> &entries, const std::optional<QDate> &from,
                                   const std::optional<QDate> &to);

// Sums of the debits and of the credits of every line of the entries.
struct Totals
{
    double debit = 0;
    double credit = 0;
};
Totals totals(const QList<JournalEntry> &entries);

// The period a printed journal names: "من a إلى b", "من a", "إلى b" (days as yyyy/MM/dd),
// or empty without bounds.
QString periodText(const std::optional<QDate> &from, const std::optional<QDate> &to);

// The account of a line as the journal shows it: its name ("مجهول" when unknown), or the
// receivables or payables account's name for a client's or supplier's own account; then,
// when the line has a memo (even an empty one), a line break and the memo in parentheses.
QString lineAccountText(const QList<Account> &accounts, const JournalItem &line);
// Only the account's name, or "مجهول".
QString accountName(const QList<Account> &accounts, const QString &accountId);

// The same texts over a chart indexed once by id, for screens that name many lines.
class AccountNames
{
public:
    AccountNames() = default;
    explicit AccountNames(const QList<Account> &accounts);
    // The account's name as a journal line shows it, without the memo.
    QString lineAccount(const QString &accountId) const;

private:
    QHash<QString, QString> m_names; // id -> name, the first account of an id
    QHash<QString, QString> m_parents; // id -> parent id, where there is one
};

// "yyyy-MM-dd HH:mm:ss.zzz", with "Z" for a UTC moment.
QString entryDateText(const QDateTime &moment);
// The stored date text as a moment (a trailing "Z" reads as UTC); none when unreadable.
std::optional<QDateTime> readEntryDate(const QString &text);

// The typed amount: blanks around allowed, a point as decimal separator; anything that is
// not a number gives 0.
double readAmount(const QString &typed);

// The form of a manual entry.
struct ManualForm
{
    QString description;
    QString amount;
    QDateTime date;
    std::optional<QString> debitAccountId;
    std::optional<QString> creditAccountId;
};

// "يرجى إكمال جميع الحقول" while a text (tested as typed) or an account is missing.
std::optional<QString> missingFields(const ManualForm &form);

// The entry a save sends: two lines (debit, then credit) of the same amount, no reference.
JournalEntry manualEntry(const ManualForm &form, double amount, const QString &entryId, const QString &debitLineId,
                         const QString &creditLineId);

// The form filled from an entry being edited: the first line with a debit above zero and
// the first with a credit above zero; the amount is that debit.
ManualForm formOf(const JournalEntry &entry);

} // namespace JournalRules
