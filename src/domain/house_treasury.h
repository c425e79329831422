#pragma once
// The house treasury: how a movement shows (income or expense, its party kind, whether it is
// locked), the filters, the totals and what a saved movement holds.
#include "domain/list_filters.h"
#include "models/publishing_client_model.h"
#include "models/transaction_models.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

namespace HouseTreasury {

inline const QString incomeType = QStringLiteral("إيراد");
inline const QString expenseType = QStringLiteral("مصاريف");

enum class PartyKind { Client, Supplier, General };

// Income exactly when typed "إيراد"; every other type counts as an expense.
inline bool isIncome(const HouseTransaction &m)
{
    return m.type == incomeType;
}
inline double debitOf(const HouseTransaction &m)
{
    return isIncome(m) ? m.amount : 0;
}
inline double creditOf(const HouseTransaction &m)
{
    return isIncome(m) ? 0 : m.amount;
}

// Booked against an account, or coming from the server ("house_"): no edit, no delete.
bool isLocked(const HouseTransaction &m);

// General without a party id or name; otherwise by the id alone.
PartyKind partyKind(const HouseTransaction &m, const QList<PublishingClient> &clients,
                    const QList<PublishingClient> &suppliers);
// The party column: the stored name (or "عميل" / "مورد" when empty), "معاملة عامة" for general.
QString partyText(const HouseTransaction &m, PartyKind kind);
// The statement column: the description, or the type word when it is empty.
QString statementText(const HouseTransaction &m);
// "إيراد خزينة" or "مصروف خزينة".
QString typeLabel(const HouseTransaction &m);

struct Filter
{
    Filters::DateRange period{};
    std::optional<QString> clientId{};
    std::optional<QString> supplierId{};
    std::optional<QString> currency{}; // none or "الكل": every currency
};

// The party test. A movement with a party passes only when its party is the chosen one (a
// name contained in another's must not let that other's movements through); a movement
// without a party passes when its name and description mention the chosen party's name,
// letter case ignored. A chosen party no longer in its list lets nothing through.
bool matchesParty(const HouseTransaction &m, const Filter &filter, const QList<PublishingClient> &clients,
                  const QList<PublishingClient> &suppliers);
// Period and party (what the printed statement takes).
bool passesForPrint(const HouseTransaction &m, const Filter &filter, const QList<PublishingClient> &clients,
                    const QList<PublishingClient> &suppliers);
// Period, party and currency (what the table shows).
bool isShown(const HouseTransaction &m, const Filter &filter, const QList<PublishingClient> &clients,
             const QList<PublishingClient> &suppliers);

struct Totals
{
    QString currency;
    double income = 0;
    double expenses = 0;
    double balance() const { return income - expenses; }
    bool operator==(const Totals &) const = default;
};
// One set per currency of the movements, in order of first appearance (pounds for none);
// the single set of an empty list is in pounds.
QList<Totals> totalsByCurrency(const QList<HouseTransaction> &movements);

// "الكل", "ج.م", then every other currency of the movements, once each.
QStringList currencyChoices(const QList<HouseTransaction> &movements);

// The statement a new movement gets when a party is chosen in the dialog.
QString partyPhrase(bool income, bool supplier, const QString &companyName);

// What the movement dialog saves; none when the amount is not a number above 0.
struct Draft
{
    bool income = true;
    QString amountText;
    QString statement;
    QDate day;
    std::optional<QString> accountId;
    std::optional<QString> partyId;
    std::optional<QString> partyName;
};
// `editing`: the movement being edited, whose id and currency are kept.
std::optional<HouseTransaction> movementOf(const Draft &draft, const QTime &now, const QString &newId,
                                           const std::optional<HouseTransaction> &editing);

// An amount field's text as a number; 0 when it is not one.
double amountOf(const QString &text);

} // namespace HouseTreasury
