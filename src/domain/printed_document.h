#pragma once
// The figures a printed or exported commercial document shows (invoice, quotation, sales
// return, purchase invoice, purchase return): the currency it is printed in, the shown
// total, net and discount in whole units, the discount percent, the net in words, and the
// price and total of each line. Worked out once here for the A4 document, the receipt and
// the spreadsheet export.
#include "models/document_fields.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_quotation_model.h"
#include "models/publishing_sales_return_model.h"

#include <QString>
#include <optional>
#include <type_traits>

namespace PrintedDocument {

// What the figures are worked out from: the money block every one of the five records has.
using Amounts = DocumentAmounts;

struct Totals
{
    bool currencyMode = false; // currencyName present and not empty
    QString currencyLabel; // the currency's name, or "ج.م"
    double total = 0; // T: in the printed currency, whole units in currency mode
    double net = 0; // N
    double discount = 0; // D = T - N
    int discountPercent = 0; // P = (T - N) / T * 100 rounded; 0 when T is not above 0
    bool showDiscount = false; // D and P both above 0
    QString words; // N spelled in Arabic words, in the printed currency
};

// An amount in pounds in the document's currency: × multiplyBy ÷ divideBy, rounded to whole
// units (each factor 1 when absent, a divisor of 0 counting as 1).
double toCurrency(double pounds, const Amounts &amounts);

Totals totals(const Amounts &amounts);

// A line's printed price or total: the pound value rounded to whole pounds; in currency mode
// the currency value with its fraction cut off when it is present and above 0.
double lineValue(double pounds, const std::optional<double> &currencyValue, bool currencyMode);

// "آجلة" when not cash; cash: "نقدية خزينة" for the treasury, "نقدية بنك" otherwise.
QString paymentKind(bool isCash, const QString &paymentSource);

// The party name, or "نقدي" when there is none.
QString partyOrCash(const std::optional<QString> &name);

// One line as the documents print it.
struct Line
{
    QString bookName;
    int quantity = 0;
    double price = 0;
    double total = 0;
    std::optional<double> currencyPrice;
    std::optional<double> currencyTotal;
};

// The head of a printed document: the record's header (number, date as stored, party) and
// walk-in buyer, what the document is and how it is paid. Title and caption are as the
// screens pass them ("فاتورة مبيعات", "اسم العميل" ...).
struct Header : DocumentHeader, DocumentBuyer
{
    QString title;
    QString partyCaption;
    QString paymentKind; // empty for a quotation and a packing list

    // The party's name, or "نقدي" when there is none.
    QString party() const { return partyOrCash(partyName); }
};

// One commercial document as the documents print it, whatever its kind.
struct Document
{
    Header header;
    Amounts amounts;
    QList<Line> lines;
};

// A quotation has no payment kind.
inline QString paymentKindOf(const PublishingQuotation &)
{
    return QString();
}
template <typename Record>
QString paymentKindOf(const Record &d)
{
    return paymentKind(d.isCash, d.paymentSource);
}

// The printed head of any document kind, a packing list included (which has no payment kind).
Header headerOf(const DocumentHeader &record, const QString &title = {}, const QString &partyCaption = {});

template <typename Record, typename Item>
Document make(const Record &record, const QList<Item> &items, const QString &title = {},
              const QString &partyCaption = {})
{
    Document d{headerOf(record, title, partyCaption), record, {}};
    d.header.paymentKind = paymentKindOf(record);
    if constexpr (std::is_base_of_v<DocumentBuyer, Record>) static_cast<DocumentBuyer &>(d.header) = record;
    for (const Item &item : items)
        d.lines.append(
            Line{item.bookName, item.quantity, item.price, item.total, item.currencyPrice, item.currencyTotal});
    return d;
}

} // namespace PrintedDocument
