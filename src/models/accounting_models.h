#pragma once
// The chart of accounts as the server reports it. The account reader takes the server's
// lower-case keys and its writer sends the keys the server expects when accounts are
// created or changed. The journal's records are in models/journal_entry.h.
#include "models/journal_entry.h"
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
