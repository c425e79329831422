/*
 * Holds the rules of the chart of accounts: labels, which accounts show at which level, which may
 * be deleted, and how new or imported accounts are built. The functions keep no state and work on
 * the lists they are given. Accounts of clients and suppliers are told apart by the prefix of
 * their identifier, and the listing and deletion rules rest on that. importRows() builds rows for
 * saving and links parents by code.
 */
#include "domain/chart_of_accounts.h"

#include <QHash>

namespace ChartOfAccounts {

QString listKindLabel(AccountType type)
{
    switch (type) {
    case AccountType::asset: return QStringLiteral("أصول");
    case AccountType::liability: return QStringLiteral("التزامات");
    case AccountType::equity: return QStringLiteral("حقوق ملكية");
    case AccountType::revenue: return QStringLiteral("إيرادات");
    case AccountType::expense: return QStringLiteral("مصروفات");
    }
    // Reached only by a value outside the cases above; the label is then empty.
    return {};
}

// Differs from listKindLabel() in the word for liabilities alone.
QString kindLabel(AccountType type)
{
    return type == AccountType::liability ? QStringLiteral("خصوم") : listKindLabel(type);
}

QString firstCharacter(const QString &code)
{
    return code.left(1);
}

QString lastCharacter(const QString &code)
{
    return code.right(1);
}

namespace {
bool isPartyAccount(const QString &id)
{
    return id.startsWith(QLatin1String("client_")) || id.startsWith(QLatin1String("supplier_"));
}
} // namespace

// Party accounts are left out even when they have no parent, so they do not crowd the top level.
QList<Account> topLevel(const QList<Account> &accounts)
{
    QList<Account> out;
    for (const Account &account : accounts)
        if (!account.parentId && !isPartyAccount(account.id)) out.append(account);
    return out;
}

bool expands(const Account &account)
{
    return account.id == QLatin1String("acc_receivable") || account.id == QLatin1String("acc_payable");
}

QList<Account> subAccounts(const QList<Account> &accounts, const QString &parentId)
{
    QList<Account> out;
    // An account without a parent matches no parentId, not even an empty one, because an unset
    // optional differs from any value.
    for (const Account &account : accounts)
        if (account.parentId == parentId) out.append(account);
    return out;
}

// The "acc_" prefix protects an account even when its isSystem flag is not set.
bool canDeleteTopLevel(const Account &account)
{
    return !account.isSystem && !isPartyAccount(account.id) && !account.id.startsWith(QLatin1String("acc_"));
}

bool canDeleteSubAccount(const Account &account)
{
    return !isPartyAccount(account.id);
}

// Unlike topLevel(), this keeps party accounts that have no parent.
QList<Account> parentChoices(const QList<Account> &accounts)
{
    QList<Account> out;
    for (const Account &account : accounts)
        if (!account.parentId) out.append(account);
    return out;
}

std::optional<QString> checkNewAccount(const QString &code, const QString &name)
{
    if (code.trimmed().isEmpty() || name.trimmed().isEmpty()) return QStringLiteral("يرجى إدخال اسم وكود الحساب");
    return std::nullopt;
}

// Does not validate its texts; checkNewAccount() is the test for blank ones.
Account newAccount(const QString &id, const QString &code, const QString &name, AccountType type,
                   const std::optional<QString> &parentId)
{
    Account account;
    account.id = id;
    account.code = code.trimmed();
    account.name = name.trimmed();
    account.type = type;
    account.parentId = parentId;
    account.initialBalance = 0;
    account.isSystem = false;
    return account;
}

// Text is compared exactly. One extra word is taken as expense, and anything unknown becomes an
// asset, so a row is not refused for its type.
QString importType(const QString &typeText)
{
    if (typeText == QStringLiteral("التكاليف")) return accountTypeLabel(AccountType::expense);
    for (AccountType type : allAccountTypes())
        if (typeText == accountTypeLabel(type)) return typeText;
    return accountTypeLabel(AccountType::asset);
}

QList<JsonWrite::Object> importRows(const QList<QVariantMap> &sheetRows, const QList<Account> &serverAccounts,
                                    const IdFor &idFor)
{
    // Maps a code to the identifier of its account. A later insert replaces an earlier one, so a
    // file row takes over a code it shares with a server account.
    QHash<QString, QString> idOfCode;
    for (const Account &account : serverAccounts)
        idOfCode.insert(account.code, account.id);
    QList<JsonWrite::Object> out;
    for (const QVariantMap &sheetRow : sheetRows) {
        const QString code = sheetRow.value(QStringLiteral("code")).toString();
        const QString parentCode = sheetRow.value(QStringLiteral("parentCode")).toString();
        std::optional<QString> parent;
        // A parent code that is not known yet leaves the row without a parent and reports nothing.
        // Parents must therefore stand above their children: "10" then "101" under "10" links
        // them, the reverse order does not.
        if (!parentCode.isEmpty() && idOfCode.contains(parentCode)) parent = idOfCode.value(parentCode);
        const QString name = sheetRow.value(QStringLiteral("name")).toString();
        const QString type = importType(sheetRow.value(QStringLiteral("type")).toString());
        // The row's content without its identifier, from which idFor derives one. The parent's
        // identifier is part of it, so the parent has to be resolved first.
        const QJsonObject identity{{QStringLiteral("code"), code},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("type"), type},
                                   {QStringLiteral("parentId"), parent ? QJsonValue(*parent) : QJsonValue()},
                                   {QStringLiteral("balance"), 0},
                                   {QStringLiteral("isSystemAccount"), false}};
        const QString id = idFor(identity);
        out.append(JsonWrite::Object{{QStringLiteral("id"), id},
                                     {QStringLiteral("code"), code},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("type"), type},
                                     {QStringLiteral("parentId"), parent},
                                     {QStringLiteral("balance"), 0},
                                     {QStringLiteral("isSystemAccount"), false}});
        // Later rows of the file may name this one as their parent.
        if (!code.isEmpty()) idOfCode.insert(code, id);
    }
    return out;
}

} // namespace ChartOfAccounts
