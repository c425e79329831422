/*
 * Builds the account statement of one side: movements are filtered, cash invoices gain a
 * settlement row, the result is put newest first and then summed. The totals functions and
 * statement() take the rows as given, so any filtering has to happen in buildRows before them.
 * isDebit alone decides the column an amount is added to, for the cards and for the printed
 * totals. Filtering and the sums per currency both read a missing currency as pounds, through
 * currencyOf.
 */
#include "domain/party_statement.h"

#include "domain/money.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace PartyStatement {

namespace {
// Compared character for character with a movement's type: a changed spelling here would turn its
// movements into an unknown kind.
const QString salesInvoice = QStringLiteral("فاتورة مبيعات");
const QString purchaseInvoice = QStringLiteral("فاتورة مشتريات");
const QString receipt = QStringLiteral("قبض");
const QString payment = QStringLiteral("صرف");
} // namespace

QString currencyOf(const std::optional<QString> &currencyName)
{
    return currencyName ? *currencyName : pounds;
}

bool isAllCurrencies(const std::optional<QString> &chosen)
{
    return !chosen || *chosen == allCurrencies;
}

QList<Row> buildRows(Side side, const QList<PublishingTransaction> &movements, const QList<PublishingClient> &parties,
                     const Filter &filter)
{
    QSet<QString> partyIds;
    for (const PublishingClient &p : parties)
        partyIds.insert(p.id);
    const bool clients = side == Side::Clients;
    const QString &cashInvoice = clients ? salesInvoice : purchaseInvoice;
    const bool anyCurrency = isAllCurrencies(filter.currency);

    // The rows' places are found first and sorted as small keys; each row is then made once,
    // in its place. Sorting the rows themselves moved 85,000 of them about twenty times each.
    struct Place
    {
        // Points into the caller's list, which stays unchanged for the whole call, so no movement
        // is copied while sorting.
        const PublishingTransaction *movement;
        int seq; // unique: no two places are equal
        bool settlement;
    };
    std::vector<Place> places;
    places.reserve(size_t(movements.size()));
    const bool anyDay = filter.period.isOpen();
    // Counts places before the currency filter, so a hidden movement still uses up its numbers and
    // leaves a gap. A cash invoice takes two: a cash invoice followed by a plain movement gives 0
    // (invoice), 1 (settlement) and 2.
    int counter = 0;
    for (const PublishingTransaction &m : movements) {
        // A cash invoice gets its settlement row made below; a recorded cash receipt or payment
        // kept here would stand beside it.
        if (m.isCash && (m.type == receipt || m.type == payment)) continue;
        if (filter.partyId && m.clientId != *filter.partyId) continue;
        // Applies even when one party is chosen: an id that is not among this side's parties gives
        // no rows.
        if (!partyIds.contains(m.clientId)) continue;
        if (!anyDay && !filter.period.contains(Filters::dayOf(m.date))) continue;
        // A settlement row carries its invoice's currency: both stay or both go.
        const bool shown = anyCurrency || currencyOf(m.currencyName) == *filter.currency;
        if (shown) places.push_back(Place{&m, counter, false});
        if (m.type == cashInvoice && m.isCash) {
            if (shown) places.push_back(Place{&m, counter + 1, true});
            counter += 2;
        } else {
            counter += 1;
        }
    }
    // The server sends its movements oldest first: newest first is then the runs of one date
    // text taken from the end, each in the list's order, found with one comparison a row
    // instead of a sort's twenty. A list in any other order is sorted.
    const auto dateOf = [](const Place &p) -> const QString & { return p.movement->date; };
    // Stays true for an empty list or a single place. Equal neighbours are allowed, and the loop
    // stops at the first date text that is smaller than the one before it.
    bool oldestFirst = true;
    for (size_t i = 1; i < places.size() && oldestFirst; ++i)
        oldestFirst = dateOf(places[i - 1]) <= dateOf(places[i]);
    if (oldestFirst) {
        std::vector<Place> newestFirst;
        newestFirst.reserve(places.size());
        // Each turn finds the run [begin, end) of one date text and copies it forwards. Dates A,
        // B1, B2, C come out as C, B1, B2, A; reversing the whole list would put B2 before B1 and
        // a settlement ahead of its invoice.
        for (size_t end = places.size(); end > 0;) {
            size_t begin = end - 1;
            while (begin > 0 && dateOf(places[begin - 1]) == dateOf(places[begin]))
                --begin;
            newestFirst.insert(newestFirst.end(), places.begin() + std::ptrdiff_t(begin),
                               places.begin() + std::ptrdiff_t(end));
            end = begin;
        }
        places.swap(newestFirst);
    } else {
        // Later date text first, then the lower seq. As seq is unique no two places tie, so
        // std::sort not being stable does no harm, and a settlement, one higher on the same date,
        // stays right behind its invoice.
        std::sort(places.begin(), places.end(), [&dateOf](const Place &a, const Place &b) {
            const int order = dateOf(a).compare(dateOf(b));
            return order != 0 ? order > 0 : a.seq < b.seq;
        });
    }

    QList<Row> rows;
    rows.reserve(qsizetype(places.size()));
    for (const Place &place : places) {
        const PublishingTransaction &m = *place.movement;
        if (!place.settlement) {
            // Filled by position: the values must follow the order of Row's fields.
            rows.append(
                Row{m.date, m.clientId, m.type, m.amount, m.description, m.id, m.currencyName, m.isCash, place.seq});
            continue;
        }
        // The opposite entry to the cash invoice: a cash sale of 100 adds 100 to the debit as
        // invoice and 100 to the credit as receipt, leaving a balance of 0. The prefix keeps its
        // id apart from the invoice's, and isCash is false so that cashBox leaves it without a
        // label.
        rows.append(Row{
            .date = m.date,
            .clientId = m.clientId,
            .type = clients ? receipt : payment,
            .amount = clients ? m.amount : std::abs(m.amount),
            .description = clients ? QStringLiteral("تحصيل فاتورة مبيعات") : QStringLiteral("سداد فاتورة مشتريات"),
            .id = (clients ? QStringLiteral("virtual_receipt_") : QStringLiteral("virtual_payment_")) + m.id,
            .currencyName = m.currencyName,
            .isCash = false,
            .seq = place.seq,
        });
    }
    return rows;
}

// The kind decides first, whatever the sign: a sales invoice of -50 is still debit. Only a kind in
// neither set falls back to the sign, where zero counts as debit.
bool isDebit(const QString &type, double amount)
{
    static const QSet<QString> debit{salesInvoice, QStringLiteral("مرتجع مشتريات"), QStringLiteral("مردود مشتريات"),
                                     payment};
    static const QSet<QString> credit{purchaseInvoice, QStringLiteral("مرتجع مبيعات"), QStringLiteral("مردود مبيعات"),
                                      receipt};
    if (debit.contains(type)) return true;
    if (credit.contains(type)) return false;
    return amount >= 0; // a value that is not a number counts as credit
}

namespace {
// The cards' rule: each amount's magnitude in its column.
void addMagnitude(Totals &t, const Row &r)
{
    (isDebit(r) ? t.dueToUs : t.dueFromUs) += std::isfinite(r.amount) ? std::abs(r.amount) : 0;
}

// The printed columns: each amount as the column shows it, sign kept.
void addAsShown(Totals &t, const Row &r)
{
    (isDebit(r) ? t.dueToUs : t.dueFromUs) += std::isfinite(r.amount) ? r.amount : 0;
}

// The rule is passed in, so cards and printout share the loop. For sales invoices of 200 and -50,
// addMagnitude gives a debit of 250 and addAsShown 150.
template <typename Add>
Totals sumOf(const QList<Row> &rows, Add add)
{
    Totals t;
    for (const Row &r : rows)
        add(t, r);
    return t;
}

template <typename Add>
QList<CurrencyTotals> byCurrencyOf(const QList<Row> &rows, Add add)
{
    // One pass: a copy of the rows per currency cost more than the statement's own rows.
    QList<CurrencyTotals> out;
    // Holds each currency's index in `out` rather than a pointer, because an append may move the
    // entries. The index is taken from the size just before the append, so it is the new entry's.
    QHash<QString, qsizetype> at;
    for (const Row &r : rows) {
        const QString c = currencyOf(r.currencyName);
        auto found = at.constFind(c);
        if (found == at.cend()) {
            found = at.insert(c, out.size());
            out.append({c, {}});
        }
        add(out[*found].totals, r);
    }
    return out;
}
} // namespace

Totals totals(const QList<Row> &rows)
{
    return sumOf(rows, addMagnitude);
}

QList<CurrencyTotals> totalsByCurrency(const QList<Row> &rows)
{
    return byCurrencyOf(rows, addMagnitude);
}

Totals columnTotals(const QList<Row> &rows)
{
    return sumOf(rows, addAsShown);
}

QList<CurrencyTotals> columnTotalsByCurrency(const QList<Row> &rows)
{
    return byCurrencyOf(rows, addAsShown);
}

// A single row currency wins over the chosen one. Otherwise the choice is read only after
// isAllCurrencies has ruled out an absent one.
QString totalsCurrency(const QStringList &rowCurrencies, const std::optional<QString> &chosen)
{
    if (rowCurrencies.size() == 1) return rowCurrencies.first();
    return isAllCurrencies(chosen) ? pounds : *chosen;
}

// With no decimals, halves go away from zero: 1234.5 is written as 1235, and -0.4 as 0 without a
// minus.
QString figure(double amount, const QString &currency)
{
    return Money::signedFixed(amount, 0) + QLatin1Char(' ') + currency;
}

double shownBalance(Side side, double balance)
{
    return side == Side::Suppliers ? std::abs(balance) : balance;
}

QString balanceFigure(Side side, double balance, const QString &currency)
{
    return figure(shownBalance(side, balance), currency);
}

// The collector starts with its two fixed entries, so an empty list still gives a usable menu;
// absent, empty and repeated names add nothing.
QStringList currencyChoices(const QList<std::optional<QString>> &names)
{
    CurrencyChoices choices;
    for (const std::optional<QString> &n : names)
        choices.add(n);
    return choices.choices();
}

QStringList currencyMenu(Side side, const QList<PublishingTransaction> &movements, const Documents &documents)
{
    // Gathered in place: a list of every document's and movement's currency was 150,000
    // copies in a large office.
    CurrencyChoices names;
    if (side == Side::Clients) {
        for (const auto &d : documents.salesInvoices)
            names.add(d.currencyName);
        for (const auto &d : documents.salesReturns)
            names.add(d.currencyName);
        for (const auto &d : documents.purchaseInvoices)
            names.add(d.currencyName);
        for (const auto &d : documents.purchaseReturns)
            names.add(d.currencyName);
    }
    for (const PublishingTransaction &m : movements)
        names.add(m.currencyName);
    return names.choices();
}

QString partyName(const QString &clientId, const QList<PublishingClient> &parties)
{
    for (const PublishingClient &p : parties)
        if (p.id == clientId) return p.companyName;
    return QStringLiteral("غير معروف");
}

// The contains check matters: a plain insert would overwrite, letting the last party of an id win
// where the walk in partyName returns the first.
PartyNames partyNames(const QList<PublishingClient> &parties)
{
    PartyNames names;
    names.reserve(parties.size());
    for (const PublishingClient &p : parties)
        if (!names.contains(p.id)) names.insert(p.id, p.companyName);
    return names;
}

QString partyName(const QString &clientId, const PartyNames &names)
{
    const auto found = names.constFind(clientId);
    return found == names.cend() ? QStringLiteral("غير معروف") : *found;
}

Tone typeTone(const QString &type)
{
    if (type == salesInvoice || type == QStringLiteral("مرتجع مشتريات") || type == payment) return Tone::Green;
    if (type == purchaseInvoice || type == QStringLiteral("مرتجع مبيعات") || type == receipt) return Tone::Red;
    return Tone::Neutral;
}

QString cashBox(const Row &row, const QSet<QString> &bankPaidInvoiceIds)
{
    if (!row.isCash) return {};
    return bankPaidInvoiceIds.contains(row.id) ? QStringLiteral("(بنك)") : QStringLiteral("(خزينة)");
}

// Builds the name table for this one call; a caller that already holds one passes it to the
// overload below.
Statement statement(Side side, const QList<Row> &rows, const QList<PublishingClient> &parties)
{
    return statement(side, rows, partyNames(parties));
}

Statement statement(Side side, const QList<Row> &rows, const PartyNames &names)
{
    // Filled in the order of Statement's fields. The names start empty and are appended in row
    // order, so partyNames[i] belongs to rows[i].
    Statement s{side, rows, {}, totals(rows), totalsByCurrency(rows)};
    s.partyNames.reserve(rows.size());
    for (const Row &r : rows)
        s.partyNames.append(partyName(r.clientId, names));
    return s;
}

// Gives the list that totalsCurrency takes as its row currencies; empty when the statement has no
// rows.
QStringList Statement::currencies() const
{
    QStringList out;
    for (const CurrencyTotals &c : byCurrency)
        out.append(c.currency);
    return out;
}

} // namespace PartyStatement
