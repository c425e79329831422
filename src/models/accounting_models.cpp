/*
 * Converts accounts between the server's JSON and the Account record, and account kinds between
 * enum, number and Arabic label. Reading takes a kind in several forms through
 * accountTypeFromValue, while writing sends the label alone. Number decoding indexes
 * allAccountTypes() and text output indexes a name table, so both orders have to follow the enum's
 * declaration.
 */
#include "models/accounting_models.h"

#include "models/json_read.h"
#include "models/json_write.h"

using namespace JsonRead;

const QList<AccountType> &allAccountTypes()
{
    static const QList<AccountType> types{AccountType::asset, AccountType::liability, AccountType::equity,
                                          AccountType::revenue, AccountType::expense};
    return types;
}

QString accountTypeLabel(AccountType type)
{
    switch (type) {
    case AccountType::asset: return QStringLiteral("الأصول");
    case AccountType::liability: return QStringLiteral("الخصوم");
    case AccountType::equity: return QStringLiteral("حقوق الملكية");
    case AccountType::revenue: return QStringLiteral("الإيرادات");
    case AccountType::expense: return QStringLiteral("المصروفات");
    }
    return QStringLiteral("الأصول");
}

QString accountTypeText(AccountType type)
{
    // Indexed by the enum's numeric value: revenue is 3 and picks "revenue". A kind added to the
    // enum without a name here would read past the end of the array.
    static const char *const names[] = {"asset", "liability", "equity", "revenue", "expense"};
    return QStringLiteral("AccountType.") + QLatin1String(names[int(type)]);
}

std::optional<AccountType> accountTypeFromLabel(const QString &label)
{
    for (AccountType type : allAccountTypes()) {
        if (accountTypeLabel(type) == label) return type;
    }
    // accountTypeLabel does not produce this label, so an account read with it is written back as
    // "المصروفات".
    if (label == u"التكاليف") return AccountType::expense;
    return std::nullopt;
}

AccountType accountTypeFromValue(const QJsonValue &value)
{
    // The range is checked before at(), which must not be given an index outside the list; 5
    // yields none and the callers turn that into asset.
    auto byNumber = [](qint64 number) -> std::optional<AccountType> {
        if (number >= 0 && number < allAccountTypes().size()) return allAccountTypes().at(number);
        return std::nullopt;
    };
    if (isWholeNumber(value)) return byNumber(value.toInteger()).value_or(AccountType::asset);
    if (value.isString()) {
        bool isNumber = false;
        // Trimming helps numbers only: " 3 " is revenue, but a label with surrounding spaces
        // matches nothing and becomes asset. A text such as "7" counts as a number, so it is not
        // tried as a label.
        const int number = value.toString().trimmed().toInt(&isNumber);
        if (isNumber) return byNumber(number).value_or(AccountType::asset);
        return accountTypeFromLabel(value.toString()).value_or(AccountType::asset);
    }
    return AccountType::asset;
}

Account Account::fromServerMap(const QJsonObject &map)
{
    Account account;
    account.type = accountTypeFromValue(map.value(QStringLiteral("type")));
    account.id = requiredText(map, "id");
    account.code = text(map, "code");
    account.name = text(map, "name");
    account.parentId = optionalText(map, "parentid");
    account.initialBalance = real(map, {"balance", "initialbalance"});
    account.isSystem = flag(map, "issystem") || flag(map, "isSystem");
    return account;
}

JsonWrite::Object Account::toServerJson() const
{
    // Level and hasSubAccounts follow from parentId alone, not from looking for children: no
    // parent gives 2 and 1, a parent gives 3 and 0. An empty but present parentId counts as a
    // parent.
    const bool topLevel = !parentId.has_value();
    return JsonWrite::Object{
        {"id", id},
        {"code", code},
        {"name", name},
        {"type", accountTypeLabel(type)},
        {"parentId", parentId},
        {"level", topLevel ? 2 : 3},
        {"isSystemAccount", JsonWrite::flag(isSystem)},
        {"hasSubAccounts", topLevel ? 1 : 0},
        {"isActive", 1},
        {"description", QString()},
        {"balance", initialBalance},
    };
}

QJsonObject Account::toServerMap() const
{
    return toServerJson().toMap();
}
