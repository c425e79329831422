#pragma once
// The chart of accounts as its two screens show it (the read-only list and the maintenance
// tab with its two-level tree), the checks of a hand-added account, and the rows an
// account spreadsheet import sends.
#include "models/accounting_models.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace ChartOfAccounts {

// "أصول", "التزامات", "حقوق ملكية", "إيرادات", "مصروفات" (the read-only list).
QString listKindLabel(AccountType type);
// "أصول", "خصوم", "حقوق ملكية", "إيرادات", "مصروفات" (the maintenance tab and its dialog).
QString kindLabel(AccountType type);

// The first (last) character of a code, empty for an empty code.
QString firstCharacter(const QString &code);
QString lastCharacter(const QString &code);

// Top-level rows of the tree: no parent, and not a client's or supplier's own account.
QList<Account> topLevel(const QList<Account> &accounts);
// Only the receivables and payables rows open to show their sub-accounts.
bool expands(const Account &account);
// Accounts whose parent is `parentId`, in list order.
QList<Account> subAccounts(const QList<Account> &accounts, const QString &parentId);
// A top-level row can be deleted unless it is a system account or one of the server's own
// ("acc_"), a client's ("client_") or a supplier's ("supplier_").
bool canDeleteTopLevel(const Account &account);
// A sub-account can be deleted unless it is a client's or a supplier's own.
bool canDeleteSubAccount(const Account &account);
// The parents offered by the add dialog: every account without a parent.
QList<Account> parentChoices(const QList<Account> &accounts);

// "يرجى إدخال اسم وكود الحساب" when the trimmed name or code is empty.
std::optional<QString> checkNewAccount(const QString &code, const QString &name);
// The hand-added account: trimmed code and name, opening balance 0, not a system account.
Account newAccount(const QString &id, const QString &code, const QString &name, AccountType type,
                   const std::optional<QString> &parentId);

// The type an imported row is sent with: one of the five labels as it stands, "التكاليف"
// as "المصروفات" (costs are expenses), anything else "الأصول".
QString importType(const QString &typeText);

// The rows of one import, in file order, from the reader's row maps ("code", "name",
// "type", "parentCode"). A parent code names an account on the server (the later of two
// with the same code) or a row earlier in the same file; otherwise "parentId" is null.
// `idFor` gives each row its id, given the row without one.
using IdFor = std::function<QString(const QJsonObject &row)>;
QList<JsonWrite::Object> importRows(const QList<QVariantMap> &sheetRows, const QList<Account> &serverAccounts,
                                    const IdFor &idFor);

} // namespace ChartOfAccounts
