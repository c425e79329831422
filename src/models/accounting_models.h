#pragma once
// The chart of accounts and the journal as the server reports them. The account reader
// takes the server's lower-case keys and its writer sends the keys the server expects
// when accounts are created or changed; journal entries are only read.
#include "models/json_write.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The kinds of account; the position (0 to 4) is the number that stands for a kind on the
// wire and in the accounting statistics.
enum class AccountType { asset, liability, equity, revenue, expense };

// The five kinds in order.
const QList<AccountType> &allAccountTypes();
// The Arabic label on the wire: "الأصول", "الخصوم", "حقوق الملكية", "الإيرادات", "المصروفات".
QString accountTypeLabel(AccountType type);
// "AccountType." followed by the member's name, e.g. "AccountType.revenue".
QString accountTypeText(AccountType type);
// One of the six labels ("التكاليف" also means expense), else none.
std::optional<AccountType> accountTypeFromLabel(const QString &label);
// As the server sends it: an integer 0 to 4, a text holding one, or a label; anything else
// (another label or number, a real, null) is an asset. Never fails.
AccountType accountTypeFromValue(const QJsonValue &value);

struct Account
{
    QString id;
    QString code;
    QString name;
    AccountType type = AccountType::asset;
    std::optional<QString> parentId; // none for a top-level account
    double initialBalance = 0; // "balance" on the wire
    bool isSystem = false;

    // "id" is required; "parentid" (only that spelling), "balance" else "initialbalance",
    // system when "issystem" or "isSystem" is the number 1.
    static Account fromServerMap(const QJsonObject &map);
    // With the derived "level", "hasSubAccounts", "isActive" and "description".
    JsonWrite::Object toServerJson() const;
    // toServerJson() read back.
    QJsonObject toServerMap() const;

    bool operator==(const Account &) const = default;
};

struct JournalItem
{
    QString id;
    QString accountId;
    double debit = 0;
    double credit = 0;
    std::optional<QString> memo;

    // "id", "entryId" (checked, not kept) and "accountId" are required texts.
    static JournalItem fromMap(const QJsonObject &map);

    bool operator==(const JournalItem &) const = default;
};

struct JournalEntry
{
    QString id;
    QString date; // as the server wrote it
    QString description;
    std::optional<QString> referenceId; // the document or movement that produced the entry
    std::optional<QString> referenceType;
    QList<JournalItem> items;

    // The lines are read first by the caller. "id", "date" and "description" are required
    // texts; "statement" and "accountIdentity" must be texts when present and are not kept.
    static JournalEntry fromMap(const QJsonObject &map, QList<JournalItem> items);

    bool operator==(const JournalEntry &) const = default;
};
