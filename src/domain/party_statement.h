#pragma once
// The account statements of clients and of suppliers: the rows shown (a settlement row after
// every cash invoice), the debit and credit rule, the totals and the filters' choices. The
// two screens differ only where Side says so.
#include "domain/list_filters.h"
#include "models/publishing_client_model.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"
#include "models/transaction_models.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace PartyStatement {

enum class Side { Clients, Suppliers };

inline const QString allCurrencies = QStringLiteral("الكل");
inline const QString pounds = QStringLiteral("ج.م");

struct Row
{
    QString date;
    QString clientId;
    QString type;
    double amount = 0;
    QString description;
    QString id;
    std::optional<QString> currencyName; // none: pounds
    bool isCash = false;
    int seq = 0;

    bool operator==(const Row &) const = default;
};

struct Filter
{
    std::optional<QString> partyId{}; // none: every party of the side
    Filters::DateRange period{}; // each bound alone, both days included
    std::optional<QString> currency{}; // none or "الكل": every currency
};

// The currency a row is counted in: its own, or pounds.
QString currencyOf(const std::optional<QString> &currencyName);
// None and "الكل" both mean every currency.
bool isAllCurrencies(const std::optional<QString> &chosen);

// The rows of the statement: the side's parties' movements that pass the filter, a
// settlement row right after each cash invoice, newest day first (equal date texts keep the
// order of the server's list). Cash receipts and payments the server records are left out.
QList<Row> buildRows(Side side, const QList<PublishingTransaction> &movements, const QList<PublishingClient> &parties,
                     const Filter &filter);

// Debit for sales invoices, purchase returns and payments; credit for purchase invoices,
// sales returns and receipts; any other kind by the sign of its amount.
bool isDebit(const QString &type, double amount);
inline bool isDebit(const Row &row)
{
    return isDebit(row.type, row.amount);
}

struct Totals
{
    double dueToUs = 0; // debit
    double dueFromUs = 0; // credit
    double balance() const { return dueToUs - dueFromUs; }
    bool operator==(const Totals &) const = default;
};
Totals totals(const QList<Row> &rows);

// One set of totals per currency, in the order the currencies first appear.
struct CurrencyTotals
{
    QString currency;
    Totals totals;
    bool operator==(const CurrencyTotals &) const = default;
};
QList<CurrencyTotals> totalsByCurrency(const QList<Row> &rows);

// The printed totals row: each column's amounts added as the column shows them, sign kept (a
// negative amount in the debit column lowers the debit total), overall and per currency.
Totals columnTotals(const QList<Row> &rows);
QList<CurrencyTotals> columnTotalsByCurrency(const QList<Row> &rows);

// The currency that totals are labelled with: the one currency of the rows they add up
// (`rowCurrencies`, as totalsByCurrency finds them); with no rows, the chosen currency, or
// pounds when none or "الكل" is chosen. Rows of several currencies have one total each.
QString totalsCurrency(const QStringList &rowCurrencies, const std::optional<QString> &chosen);

// A card's or a row's figure: the amount rounded to a whole number in the signed form of
// right-to-left text (Money::signedFixed: the minus stays in front of the digits), a blank
// and the currency. The supplier screen shows the balance's magnitude and lets its colour
// tell the sign.
QString figure(double amount, const QString &currency);
// The balance as the side's cards and printout show it: the supplier side's magnitude.
double shownBalance(Side side, double balance);
QString balanceFigure(Side side, double balance, const QString &currency);

// "الكل", "ج.م", then every other currency name in order of first appearance.
QStringList currencyChoices(const QList<std::optional<QString>> &names);
// The same menu gathered one name at a time, for lists too long to copy every name out of.
class CurrencyChoices
{
public:
    void add(const std::optional<QString> &name)
    {
        if (name && !name->isEmpty() && !m_choices.contains(*name)) m_choices.append(*name);
    }
    const QStringList &choices() const { return m_choices; }

private:
    QStringList m_choices{allCurrencies, pounds};
};

// The store's documents, of which the client side's currency menu offers every currency.
struct Documents
{
    QList<PublishingSalesInvoice> salesInvoices;
    QList<PublishingSalesReturn> salesReturns;
    QList<PublishingPurchaseInvoice> purchaseInvoices;
    QList<PublishingPurchaseReturn> purchaseReturns;
};
// The side's currency menu: on the client side the currencies of the sales invoices, sales
// returns, purchase invoices, purchase returns and movements, in that order; on the supplier
// side the movements' alone, so that it offers no currency no row of it can hold.
QStringList currencyMenu(Side side, const QList<PublishingTransaction> &movements, const Documents &documents);

// The party's company name, or "غير معروف".
QString partyName(const QString &clientId, const QList<PublishingClient> &parties);
// Company names by party id, the first party of an id winning as in partyName: built once
// for a list of rows instead of a walk over the parties per row.
using PartyNames = QHash<QString, QString>;
PartyNames partyNames(const QList<PublishingClient> &parties);
QString partyName(const QString &clientId, const PartyNames &names);

enum class Tone { Neutral, Green, Red };
// The colour of a kind in the table: green for sales invoices, purchase returns and
// payments, red for purchase invoices, sales returns and receipts.
Tone typeTone(const QString &type);

// The cash box under a cash row's amount: "(بنك)" when a bank-paid invoice has its id,
// "(خزينة)" otherwise; empty for rows not settled in cash.
QString cashBox(const Row &row, const QSet<QString> &bankPaidInvoiceIds);
// The ids of the invoices paid through the bank (sales or purchase invoices), for cashBox.
template <typename Invoice>
QSet<QString> bankPaidInvoiceIds(const QList<Invoice> &invoices)
{
    QSet<QString> ids;
    for (const Invoice &d : invoices)
        if (d.paymentSource == QLatin1String("bank")) ids.insert(d.id);
    return ids;
}

// The statement as the screen shows it, which its printout takes as is: the rows, each
// row's party name, and the cards' totals over all rows and per currency.
struct Statement
{
    Side side = Side::Clients;
    QList<Row> rows;
    QStringList partyNames; // one per row
    Totals totals; // totals(rows)
    QList<CurrencyTotals> byCurrency; // totalsByCurrency(rows)
    QStringList currencies() const; // of byCurrency, in its order
};
Statement statement(Side side, const QList<Row> &rows, const QList<PublishingClient> &parties);
Statement statement(Side side, const QList<Row> &rows, const PartyNames &names);

} // namespace PartyStatement
