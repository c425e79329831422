/*
 * Supports a journal screen and a manual entry form with free functions over entries and accounts,
 * plus an index for repeated name lookups. Date texts are turned into days once and then compared
 * with optional bounds. Names are found by account id, and an account directly under receivables
 * or payables is shown under that group's name. For the form, missingFields comes first,
 * readAmount turns the typed amount into a number, and manualEntry builds the entry; formOf goes
 * the other way when an entry is edited.
 */
#include "domain/journal_rules.h"

#include "domain/list_filters.h"
#include "domain/money.h"

#include <cmath>

namespace JournalRules {

QDate dayKey(const QString &dateText)
{
    // The lists' reader of the stored form; other ISO texts still count.
    const QDate day = Filters::dayOf(dateText);
    // A text such as "2024-03-05T14:30" has no blank to cut at, so dayOf fails on it; Qt's ISO
    // reader still finds 5 March 2024.
    return day.isValid() ? day : QDate::fromString(Filters::dayText(dateText), Qt::ISODate);
}

bool isDayInRange(const QDate &day, const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    // Must come before the bounds: an invalid QDate sorts before every valid day, so a `from`
    // bound would drop the entry. An open side is passed as std::nullopt, not as an invalid date.
    if (!day.isValid()) return true;
    if (from && day < *from) return false;
    if (to && day > *to) return false;
    return true;
}

bool isInDateRange(const QString &dateText, const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    // Saves parsing the date; without bounds the answer would be true anyway.
    if (!from && !to) return true;
    return isDayInRange(dayKey(dateText), from, to);
}

QList<JournalEntry> entriesInRange(const QList<JournalEntry> &entries, const std::optional<QDate> &from,
                                   const std::optional<QDate> &to)
{
    QList<JournalEntry> out;
    for (const JournalEntry &entry : entries)
        if (isInDateRange(entry.date, from, to)) out.append(entry);
    return out;
}

// The two sides are summed independently, so entries that do not balance show up as a difference
// between the totals.
Totals totals(const QList<JournalEntry> &entries)
{
    Totals sum;
    for (const JournalEntry &entry : entries)
        for (const JournalItem &line : entry.items) {
            sum.debit += line.debit;
            sum.credit += line.credit;
        }
    return sum;
}

QString periodText(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    const auto day = [](const QDate &d) { return d.toString(QStringLiteral("yyyy/MM/dd")); };
    if (from && to) return QStringLiteral("من ") + day(*from) + QStringLiteral(" إلى ") + day(*to);
    if (from) return QStringLiteral("من ") + day(*from);
    if (to) return QStringLiteral("إلى ") + day(*to);
    return {};
}

namespace {
// The pointer refers into `accounts` and holds only while that list lives unchanged. With
// duplicate ids the first account wins.
const Account *findAccount(const QList<Account> &accounts, const QString &id)
{
    for (const Account &account : accounts)
        if (account.id == id) return &account;
    return nullptr;
}
} // namespace

QString accountName(const QList<Account> &accounts, const QString &accountId)
{
    const Account *account = findAccount(accounts, accountId);
    return account ? account->name : QStringLiteral("مجهول");
}

AccountNames::AccountNames(const QList<Account> &accounts)
{
    m_names.reserve(accounts.size());
    for (const Account &account : accounts) {
        // Keeps the first account of an id, as findAccount does. Without this test, QHash::insert
        // would overwrite and the last one would win, so the two lookups could disagree.
        if (m_names.contains(account.id)) continue;
        m_names.insert(account.id, account.name);
        if (account.parentId) m_parents.insert(account.id, *account.parentId);
    }
}

QString AccountNames::lineAccount(const QString &accountId) const
{
    const auto own = m_names.constFind(accountId);
    if (own == m_names.cend()) return QStringLiteral("مجهول");
    // Empty when the account has no parent, which matches neither group id. Only the direct parent
    // is examined, and if the group itself is not in the chart the account's own name stays.
    const QString parent = m_parents.value(accountId);
    if (parent == QLatin1String("acc_receivable") || parent == QLatin1String("acc_payable"))
        if (const auto group = m_names.constFind(parent); group != m_names.cend()) return *group;
    return *own;
}

QString lineAccountText(const QList<Account> &accounts, const JournalItem &line)
{
    QString name = QStringLiteral("مجهول");
    if (const Account *account = findAccount(accounts, line.accountId)) {
        name = account->name;
        const QString parent = account->parentId.value_or(QString());
        if (parent == QLatin1String("acc_receivable") || parent == QLatin1String("acc_payable"))
            if (const Account *group = findAccount(accounts, parent)) name = group->name;
    }
    // Tests whether a memo is present, not its text. An account "Ali" under a group named
    // "Clients", with memo "Inv 5", gives "Clients", a line break and "(Inv 5)".
    if (line.memo) name += QStringLiteral("\n(") + *line.memo + QLatin1Char(')');
    return name;
}

QString entryDateText(const QDateTime &moment)
{
    QString text = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (moment.timeSpec() == Qt::UTC) text += QLatin1Char('Z');
    return text;
}

std::optional<QDateTime> readEntryDate(const QString &text)
{
    QString body = text.trimmed();
    const bool utc = body.endsWith(QLatin1Char('Z'));
    if (utc) body.chop(1);
    // Lets the ISO form with "T" share the patterns below, which are written with a blank.
    body.replace(QLatin1Char('T'), QLatin1Char(' '));
    for (const char *pattern : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QString candidate = body;
        // Microseconds and beyond are kept by no QDateTime: read the milliseconds.
        if (QByteArray(pattern).endsWith(".zzz")) {
            const qsizetype point = candidate.lastIndexOf(QLatin1Char('.'));
            // Keeps the point and three digits: ".123456" has 7 characters from the point on, so
            // it is cut to ".123". The extra digits are dropped, not rounded.
            if (point > 0 && candidate.size() - point > 4) candidate.truncate(point + 4);
        }
        QDateTime moment = QDateTime::fromString(candidate, QLatin1String(pattern));
        if (moment.isValid()) {
            // Relabels the parsed clock time without shifting it: "10:00Z" stays 10:00 and becomes
            // UTC. Converting instead would move the hour by the local offset.
            if (utc) moment.setTimeSpec(Qt::UTC);
            return moment;
        }
    }
    return std::nullopt;
}

double readAmount(const QString &typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

std::optional<QString> missingFields(const ManualForm &form)
{
    if (form.description.isEmpty() || form.amount.isEmpty() || !form.debitAccountId || !form.creditAccountId)
        return QStringLiteral("يرجى إكمال جميع الحقول");
    return std::nullopt;
}

// Takes the number from `amount` and does not read `form.amount`. Call missingFields first, since
// an unchosen account would be written as an empty id.
JournalEntry manualEntry(const ManualForm &form, double amount, const QString &entryId, const QString &debitLineId,
                         const QString &creditLineId)
{
    JournalEntry entry;
    entry.id = entryId;
    entry.date = entryDateText(form.date);
    entry.description = form.description;
    entry.items = {JournalItem{debitLineId, form.debitAccountId.value_or(QString()), amount, 0, std::nullopt},
                   JournalItem{creditLineId, form.creditAccountId.value_or(QString()), 0, amount, std::nullopt}};
    return entry;
}

ManualForm formOf(const JournalEntry &entry)
{
    ManualForm form;
    form.description = entry.description;
    form.date = readEntryDate(entry.date).value_or(QDateTime());
    for (const JournalItem &line : entry.items) {
        // The form has room for one debit and one credit. With debits of 100 and 50 against a
        // credit of 150, it takes the first debit's account and the amount 100.
        if (!form.debitAccountId && line.debit > 0) {
            form.debitAccountId = line.accountId;
            form.amount = Money::shortest(line.debit);
        }
        if (!form.creditAccountId && line.credit > 0) form.creditAccountId = line.accountId;
    }
    return form;
}

} // namespace JournalRules
