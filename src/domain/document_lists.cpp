/*
 * Decides which documents a list shows and how their cells read. Missing values are replaced
 * first: an absent or empty party becomes the cash party and an absent or empty currency becomes
 * pounds. The filters compare these replaced texts, so a choice offered to the user matches what
 * the filter tests. A caller can test raw fields one by one, or prepare Keys once per document
 * with keysOf and hand them to passes.
 */
#include "domain/document_lists.h"

#include "domain/list_filters.h"
#include "domain/money.h"
#include "domain/printed_document.h"

#include <QSet>

namespace DocumentLists {

QString allText()
{
    return QStringLiteral("الكل");
}
QString poundName()
{
    return QStringLiteral("ج.م");
}
QString cashParty()
{
    return QStringLiteral("نقدي");
}

QString partyText(const std::optional<QString> &name)
{
    return name && !name->isEmpty() ? *name : cashParty();
}

bool Filter::isActive() const
{
    return from || to || currency != allText() || party.has_value();
}

bool Filter::passesDate(const QString &dateText) const
{
    // Both ends must be chosen before dates filter anything; with one alone every document passes.
    if (!from || !to) return true;
    return Filters::DateRange{from, to}.contains(Filters::dayOf(dateText));
}

bool Filter::passesCurrency(const std::optional<QString> &currencyName) const
{
    if (currency == allText()) return true;
    const QString own = currencyName && !currencyName->isEmpty() ? *currencyName : poundName();
    return own == currency;
}

bool Filter::passesParty(const std::optional<QString> &partyName) const
{
    return !party || partyText(partyName) == *party;
}

// Reading the date and filling in the defaults happens here once per document, so a changed filter
// only has to compare.
Keys keysOf(const QString &dateText, const std::optional<QString> &currencyName,
            const std::optional<QString> &partyName)
{
    return {Filters::dayOf(dateText), currencyName && !currencyName->isEmpty() ? *currencyName : poundName(),
            partyText(partyName)};
}

// Gives the same answer as passesDate, passesCurrency and passesParty together; a change to one of
// those rules belongs here or in keysOf too.
bool Filter::passes(const Keys &keys) const
{
    if (from && to && !Filters::DateRange{from, to}.contains(keys.day)) return false;
    if (currency != allText() && keys.currency != currency) return false;
    return !party || keys.party == *party;
}

QStringList partyOptions(const QList<std::optional<QString>> &partyNames)
{
    QStringList out;
    QSet<QString> seen;
    for (const std::optional<QString> &name : partyNames) {
        const QString text = partyText(name);
        // The set finds repeats while the list keeps the order of first appearance; absent, empty
        // and literal cash names merge into one choice.
        if (!seen.contains(text)) {
            seen.insert(text);
            out.append(text);
        }
    }
    return out;
}

QStringList currencyOptions(const QList<std::optional<QString>> &documentCurrencies,
                            const QList<std::optional<QString>> &movementCurrencies)
{
    QStringList out{allText(), poundName()};
    // Seeding the set with the two fixed choices stops a document that names pounds as its
    // currency from adding pounds again.
    QSet<QString> seen(out.begin(), out.end());
    for (const auto *list : {&documentCurrencies, &movementCurrencies})
        for (const std::optional<QString> &name : *list)
            if (name && !name->isEmpty() && !seen.contains(*name)) {
                seen.insert(*name);
                out.append(*name);
            }
    return out;
}

Badge paymentBadge(bool isCash, const QString &paymentSource)
{
    if (!isCash) return {QStringLiteral("آجل"), BadgeColour::Orange};
    if (paymentSource == QLatin1String("bank")) return {QStringLiteral("بنك"), BadgeColour::Blue};
    return {QStringLiteral("نقدي"), BadgeColour::Green};
}

QString plainAmount(double value)
{
    return Money::shortest(value);
}

QString wholeAmount(double value)
{
    return Money::fixed(value, 0);
}

QString invoiceNet(double netTotal)
{
    return plainAmount(netTotal) + QStringLiteral(" ج.م");
}

std::optional<QString> invoiceCurrencyLine(const std::optional<QString> &currencyName,
                                           const std::optional<double> &currencyNetTotal)
{
    if (!currencyName || currencyName->isEmpty()) return std::nullopt;
    return plainAmount(currencyNetTotal.value_or(0)) + QLatin1Char(' ') + *currencyName;
}

QString returnNet(double netTotal, const std::optional<QString> &currencyName,
                  const std::optional<double> &currencyNetTotal)
{
    // A return shows one amount, in pounds or in its own currency, where an invoice has a separate
    // text for each.
    if (!currencyName || currencyName->isEmpty()) return wholeAmount(netTotal) + QStringLiteral(" ج.م");
    return wholeAmount(currencyNetTotal.value_or(0)) + QLatin1Char(' ') + *currencyName;
}

QString originalNumber(const std::optional<int> &number)
{
    return QStringLiteral("#") + (number ? QString::number(*number) : QStringLiteral("-"));
}

bool RegisterFilter::passes(const QString &invoiceNumber, const QString &invoiceDate, const QString &buyerName,
                            const QString &buyerPhone) const
{
    if (!Filters::DateRange{from, to}.contains(Filters::dayOf(invoiceDate))) return false;
    if (search.isEmpty()) return true;
    const QString q = search.toLower();
    // Any of the four texts may hold the search anywhere inside it: 12 finds invoice 512 and also
    // a date with 12 in it.
    return invoiceNumber.contains(q) || buyerName.toLower().contains(q) || buyerPhone.contains(q)
           || invoiceDate.contains(q);
}

std::optional<int> packingQuantity(const QString &typed, int sourceQuantity)
{
    bool ok = false;
    const int value = typed.trimmed().toInt(&ok);
    // From a source of 5, typed 1 to 5 passes; 0, 6, 2.5 and an empty text give nothing.
    if (!ok || value < 1 || value > sourceQuantity) return std::nullopt;
    return value;
}

} // namespace DocumentLists
