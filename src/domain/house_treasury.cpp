/*
 * Decides how treasury movements are labelled, filtered and totalled, and builds the movement a
 * dialog saves. The filters are layered: isShown adds the currency to passesForPrint, which adds
 * the period to matchesParty, so the table never shows a movement that the print would leave out.
 * The type word movementOf writes is the one isIncome reads, and labels, debits and credits follow
 * from it. Filter and totals both take the currency from PartyStatement::currencyOf, so they group
 * movements alike.
 */
#include "domain/house_treasury.h"

#include "domain/party_statement.h"

#include <algorithm>
#include <cmath>

namespace HouseTreasury {

namespace {
// The pointer leads into the caller's list and holds only while that list is unchanged; null means
// the id is not there.
const PublishingClient *findParty(const QList<PublishingClient> &list, const QString &id)
{
    for (const PublishingClient &p : list)
        if (p.id == id) return &p;
    return nullptr;
}

bool matchesChosen(const HouseTransaction &m, const QString &chosenId, const QList<PublishingClient> &list)
{
    const PublishingClient *party = findParty(list, chosenId);
    if (!party) return false;
    // An empty id counts as no party and falls through to the text search; any other id decides
    // alone.
    if (m.clientId && !m.clientId->isEmpty()) return *m.clientId == chosenId;
    // The blank keeps the end of the name and the start of the description from running together
    // into a false match.
    const QString text = m.clientName.value_or(QString()).toLower() + QLatin1Char(' ') + m.description.toLower();
    return text.contains(party->companyName.toLower());
}
} // namespace

bool isLocked(const HouseTransaction &m)
{
    // An account id locks the movement even when it is empty, so a draft saved with an account
    // gives a movement that can no longer be edited.
    if (m.accountId) return true;
    return m.id.startsWith(QLatin1String("house_"));
}

PartyKind partyKind(const HouseTransaction &m, const QList<PublishingClient> &clients,
                    const QList<PublishingClient> &suppliers)
{
    // Only a missing name makes it general; an empty one still goes by the id, which is why
    // partyText has a fallback word for each kind.
    if (!m.clientId || !m.clientName) return PartyKind::General;
    // Clients are searched first, so an id in both lists counts as a client.
    if (findParty(clients, *m.clientId)) return PartyKind::Client;
    if (findParty(suppliers, *m.clientId)) return PartyKind::Supplier;
    return PartyKind::General;
}

QString partyText(const HouseTransaction &m, PartyKind kind)
{
    const QString name = m.clientName.value_or(QString());
    switch (kind) {
    case PartyKind::Client: return name.isEmpty() ? QStringLiteral("عميل") : name;
    case PartyKind::Supplier: return name.isEmpty() ? QStringLiteral("مورد") : name;
    case PartyKind::General: break;
    }
    return QStringLiteral("معاملة عامة");
}

QString statementText(const HouseTransaction &m)
{
    return m.description.isEmpty() ? m.type : m.description;
}

QString typeLabel(const HouseTransaction &m)
{
    return isIncome(m) ? QStringLiteral("إيراد خزينة") : QStringLiteral("مصروف خزينة");
}

bool matchesParty(const HouseTransaction &m, const Filter &filter, const QList<PublishingClient> &clients,
                  const QList<PublishingClient> &suppliers)
{
    // With both ids set, the client decides and the supplier is ignored.
    if (filter.clientId) return matchesChosen(m, *filter.clientId, clients);
    if (filter.supplierId) return matchesChosen(m, *filter.supplierId, suppliers);
    return true;
}

bool passesForPrint(const HouseTransaction &m, const Filter &filter, const QList<PublishingClient> &clients,
                    const QList<PublishingClient> &suppliers)
{
    return filter.period.contains(Filters::dayOf(m.date)) && matchesParty(m, filter, clients, suppliers);
}

bool isShown(const HouseTransaction &m, const Filter &filter, const QList<PublishingClient> &clients,
             const QList<PublishingClient> &suppliers)
{
    if (!passesForPrint(m, filter, clients, suppliers)) return false;
    // This test has to come first: the comparison below reads filter.currency, which may hold
    // nothing.
    if (PartyStatement::isAllCurrencies(filter.currency)) return true;
    return PartyStatement::currencyOf(m.currencyName) == *filter.currency;
}

QList<Totals> totalsByCurrency(const QList<HouseTransaction> &movements)
{
    QList<Totals> out;
    for (const HouseTransaction &m : movements) {
        const QString currency = PartyStatement::currencyOf(m.currencyName);
        // A linear search keeps the sets in order of first appearance. Income 100 and expense 30
        // in pounds, then income 20 in another currency, give pounds 100/30 and a second set 20/0.
        auto it = std::find_if(out.begin(), out.end(), [&](const Totals &t) { return t.currency == currency; });
        if (it == out.end()) {
            out.append({currency});
            // Appending may move the list's storage, so the old iterator cannot be used and is
            // taken again.
            it = out.end() - 1;
        }
        // One of the two adds 0, since a movement is either income or expense.
        it->income += debitOf(m);
        it->expenses += creditOf(m);
    }
    if (out.isEmpty()) out.append({PartyStatement::pounds});
    return out;
}

QStringList currencyChoices(const QList<HouseTransaction> &movements)
{
    QList<std::optional<QString>> names;
    names.reserve(movements.size());
    for (const HouseTransaction &m : movements)
        names.append(m.currencyName);
    return PartyStatement::currencyChoices(names);
}

QString partyPhrase(bool income, bool supplier, const QString &companyName)
{
    // Each phrase ends in a blank, so the name can follow directly.
    QString phrase;
    if (supplier)
        phrase = income ? QStringLiteral("استلام من ") : QStringLiteral("دفع إلى ");
    else
        phrase = income ? QStringLiteral("تحصيل من ") : QStringLiteral("صرف إلى ");
    return phrase + companyName;
}

double amountOf(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

std::optional<HouseTransaction> movementOf(const Draft &draft, const QTime &now, const QString &newId,
                                           const std::optional<HouseTransaction> &editing)
{
    const double amount = amountOf(draft.amountText);
    if (!(amount > 0)) return std::nullopt;
    HouseTransaction m;
    m.id = editing ? editing->id : newId;
    m.type = draft.income ? incomeType : expenseType;
    m.amount = amount;
    // The time comes from `now` in an edit too, so the caller decides which time is stored.
    m.date =
        draft.day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + now.toString(QStringLiteral("HH:mm"));
    const QString statement = draft.statement.trimmed();
    // A statement of blanks only counts as empty and gets the same words as typeLabel.
    m.description = statement.isEmpty() ? (draft.income ? QStringLiteral("إيراد خزينة") : QStringLiteral("مصروف خزينة"))
                                        : statement;
    // The balance is not carried over from the edited movement.
    m.balanceAfter = 0;
    // An edit keeps the movement's currency: dropping it would turn a foreign amount into pounds.
    m.currencyName = editing ? editing->currencyName : std::nullopt;
    m.accountId = draft.accountId;
    m.clientId = draft.partyId;
    // A name without a party id is dropped; an id without a name is kept, and partyKind then gives
    // General.
    m.clientName = draft.partyId ? draft.partyName : std::nullopt;
    return m;
}

} // namespace HouseTreasury
