/*
 * Turns a chosen invoice into a return: each invoice line becomes a return line, line totals are
 * set along with the quantity, and the figures, summary rows, checks and final record are worked
 * out from those lines on demand. chooseInvoice comes first, since the remaining quantities, the
 * discount's share and the currency figures all read the invoice copy it keeps. What earlier
 * returns took is not stored; callers pass their list to each check. The sales and purchase
 * editors share the code through a Side type that supplies the record types, the line conversion
 * and one word of text.
 */
#include "domain/return_draft.h"

#include "domain/document_math.h"
#include "domain/money.h"

using DocumentMath::roundHalfAway;

namespace {
QString textOf(const QString &text)
{
    return text;
}

// The template code reads identifiers that are plain on some records and optional on others; this
// overload makes an absent one an empty text so both compare alike.
QString textOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}
} // namespace

// ---- the two sides ----

PublishingReturnItem SalesReturnSide::lineFrom(const PublishingSaleItem &sold)
{
    PublishingReturnItem line;
    line.bookId = sold.bookId;
    line.bookName = sold.bookName;
    line.price = sold.price;
    line.currencyPrice = sold.currencyPrice;
    if (sold.currencyPrice) line.currencyTotal = 0;
    line.cost = sold.cost;
    line.originalItemId = sold.id;
    return line;
}

QString SalesReturnSide::boughtWord()
{
    return QStringLiteral("المباع");
}

PublishingPurchaseReturnItem PurchaseReturnSide::lineFrom(const PublishingPurchaseItem &bought)
{
    PublishingPurchaseReturnItem line;
    // A purchased book may have no identifier; the empty text makes findOriginalItem and
    // coversInvoiceLine match by name instead.
    line.bookId = bought.bookId.value_or(QString());
    line.bookName = bought.bookName;
    line.price = bought.price;
    line.currencyPrice = bought.currencyPrice;
    if (bought.currencyPrice) line.currencyTotal = 0;
    line.originalItemId = bought.id;
    return line;
}

QString PurchaseReturnSide::boughtWord()
{
    return QStringLiteral("المشترى");
}

// ---- the draft ----

template <typename Side>
void ReturnDraft<Side>::chooseInvoice(const Invoice &invoice, const IdMaker &newId)
{
    m_invoice = invoice;
    cashDiscountText = Money::shortest(invoice.cashDiscount);
    percentDiscountText = Money::shortest(invoice.percentageDiscount);
    paymentSource = invoice.paymentSource;
    isCash = invoice.isCash;
    m_lines.clear();
    for (const InvoiceLine &item : invoice.items) {
        Line line = Side::lineFrom(item);
        // The return line gets its own id; the invoice line's id stays in originalItemId, which
        // ties the two together.
        line.id = newId();
        m_lines.append(line);
    }
}

template <typename Side>
void ReturnDraft<Side>::setQuantityText(int index, const QString &text)
{
    setQuantity(index, DocumentMath::readWhole(text).value_or(0));
}

template <typename Side>
void ReturnDraft<Side>::setQuantity(int index, int quantity)
{
    if (index < 0 || index >= m_lines.size()) return;
    Line &line = m_lines[index];
    line.quantity = quantity;
    // The product is rounded, not the unit price: 3 at 33.5 is 100.5, stored as 101. A quantity
    // above what remains is accepted here and left to firstBrokenRule to refuse.
    line.total = roundHalfAway(quantity * line.price);
    if (line.currencyPrice) line.currencyTotal = roundHalfAway(quantity * *line.currencyPrice);
}

template <typename Side>
QList<typename Side::Line> ReturnDraft<Side>::returnedLines() const
{
    QList<Line> lines;
    // Lines at 0 stay in the draft itself, so the editor's row indexes hold while quantities
    // change.
    for (const Line &line : m_lines)
        if (line.quantity > 0) lines.append(line);
    return lines;
}

template <typename Side>
void ReturnDraft<Side>::chooseRefund(const QString &choice)
{
    if (choice == QStringLiteral("credit")) {
        isCash = false;
    } else {
        isCash = true;
        paymentSource = choice;
    }
}

template <typename Side>
const typename Side::InvoiceLine *ReturnDraft<Side>::findOriginalItem(const Invoice &invoice, const Line &line)
{
    const QString bookId = line.bookId.trimmed();
    // An identifier that matches no invoice line does not end the search; the name is tried next.
    if (!bookId.isEmpty())
        for (const InvoiceLine &item : invoice.items)
            if (textOf(item.bookId) == bookId) return &item;
    const QString name = line.bookName.trimmed();
    for (const InvoiceLine &item : invoice.items)
        if (item.bookName.trimmed() == name) return &item;
    return nullptr;
}

template <typename Side>
bool ReturnDraft<Side>::sameReturnItem(const Line &earlier, const Line &line)
{
    if (earlier.bookId.trimmed().isEmpty()) return earlier.bookName.trimmed() == line.bookName.trimmed();
    return earlier.bookId == line.bookId;
}

template <typename Side>
bool ReturnDraft<Side>::coversInvoiceLine(const Line &earlier, const InvoiceLine &item)
{
    // Unlike in findOriginalItem, an identifier that differs settles the matter; equal names do
    // not make up for it.
    if (earlier.bookId.trimmed().isEmpty()) return earlier.bookName.trimmed() == item.bookName.trimmed();
    return earlier.bookId == textOf(item.bookId);
}

template <typename Side>
int ReturnDraft<Side>::invoiceLineIndex(const Invoice &invoice, const Line &line)
{
    // The link is tried first because two invoice lines may hold the same book, and a search by
    // book would give the first of them every time. A link that matches no line falls back to that
    // search.
    if (line.originalItemId && !line.originalItemId->isEmpty())
        for (int k = 0; k < invoice.items.size(); ++k)
            if (invoice.items.at(k).id == *line.originalItemId) return k;
    const InvoiceLine *item = findOriginalItem(invoice, line);
    return item ? int(item - invoice.items.constData()) : -1;
}

template <typename Side>
QList<int> ReturnDraft<Side>::leftPerInvoiceLine(const Invoice &invoice, const QList<Return> &returns)
{
    QList<int> left;
    for (const InvoiceLine &item : invoice.items)
        left.append(item.quantity);
    // Earlier lines that name their invoice line count against it; older ones, without the
    // link, take from the lines of their book in the invoice's order.
    QList<const Line *> unlinked;
    // Two passes, so that linked lines are charged to their own invoice line before unlinked ones
    // share out the rest. With invoice quantities 2 and 3 of one book, a linked return of 1 from
    // the first leaves 1 and 3; an unlinked return of 3 then takes 1 and 2, leaving 0 and 1.
    for (const Return &r : returns) {
        if (textOf(r.originalInvoiceId) != invoice.id) continue;
        for (const Line &earlier : r.items) {
            if (earlier.quantity <= 0) continue;
            int at = -1;
            if (earlier.originalItemId && !earlier.originalItemId->isEmpty())
                for (int k = 0; k < invoice.items.size() && at < 0; ++k)
                    if (invoice.items.at(k).id == *earlier.originalItemId) at = k;
            if (at >= 0)
                left[at] -= earlier.quantity;
            else
                unlinked.append(&earlier);
        }
    }
    // The pointers lead into `returns`, which must stay unchanged until this loop ends.
    for (const Line *earlier : unlinked) {
        int quantity = earlier->quantity;
        for (int k = 0; k < invoice.items.size() && quantity > 0; ++k) {
            if (!coversInvoiceLine(*earlier, invoice.items.at(k))) continue;
            // A linked return can push a line below 0; without qMax that negative amount would be
            // taken, raising the line again and enlarging the quantity still to place.
            const int taken = qMin(qMax(left.at(k), 0), quantity);
            left[k] -= taken;
            quantity -= taken;
        }
    }
    return left;
}

template <typename Side>
const typename Side::InvoiceLine *ReturnDraft<Side>::original(int index) const
{
    if (!m_invoice || index < 0 || index >= m_lines.size()) return nullptr;
    const int k = invoiceLineIndex(*m_invoice, m_lines.at(index));
    return k < 0 ? nullptr : &m_invoice->items.at(k);
}

template <typename Side>
int ReturnDraft<Side>::remaining(int index, const QList<Return> &returns) const
{
    if (!m_invoice || index < 0 || index >= m_lines.size()) return 0;
    const int k = invoiceLineIndex(*m_invoice, m_lines.at(index));
    if (k < 0) return 0;
    const int left = leftPerInvoiceLine(*m_invoice, returns).at(k);
    // The second argument is the quantity already taken, worked back from what is left: of 5 with
    // 3 left, it is 2.
    return DocumentMath::remainingReturnable(m_invoice->items.at(k).quantity, m_invoice->items.at(k).quantity - left);
}

template <typename Side>
double ReturnDraft<Side>::returnTotal() const
{
    double sum = 0;
    for (const Line &line : m_lines)
        if (line.quantity > 0) sum += line.total;
    return roundHalfAway(sum);
}

template <typename Side>
double ReturnDraft<Side>::cashDiscountShare() const
{
    const double typed = DocumentMath::readNumberOr(cashDiscountText, 0);
    if (!m_invoice) return typed;
    // On an invoice of 900 with a typed discount of 100, a return of 300 gets a share of 33.33.
    return Money::round(DocumentMath::cashDiscountShare(typed, returnTotal(), m_invoice->total), 2);
}

template <typename Side>
DocumentMath::NetTotal ReturnDraft<Side>::totals() const
{
    // Takes the share, not the typed amount, so a partial return does not deduct the invoice's
    // whole cash discount; the percentage needs no sharing, as it scales with the return total.
    return DocumentMath::netTotal(returnTotal(), cashDiscountShare(),
                                  DocumentMath::readNumberOr(percentDiscountText, 0));
}

template <typename Side>
double ReturnDraft<Side>::currencyReturnTotal() const
{
    if (!hasCurrency()) return 0;
    double sum = 0;
    for (const Line &line : m_lines)
        if (line.quantity > 0) sum += line.currencyTotal.value_or(0);
    return roundHalfAway(sum);
}

template <typename Side>
double ReturnDraft<Side>::currencyNet() const
{
    if (!hasCurrency()) return 0;
    // hasCurrency has already established that an invoice is chosen; a factor the invoice lacks
    // counts as 1, which leaves the amount unchanged.
    return DocumentMath::returnCurrencyNet(currencyReturnTotal(), cashDiscountShare(),
                                           DocumentMath::readNumberOr(percentDiscountText, 0),
                                           m_invoice->multiplyBy.value_or(1), m_invoice->divideBy.value_or(1));
}

template <typename Side>
QList<SummaryRow> ReturnDraft<Side>::summaryRows() const
{
    using Tone = SummaryRow::Tone;
    QList<SummaryRow> rows;
    if (hasCurrency()) {
        const QString cur = *m_invoice->currencyName;
        rows.append({QStringLiteral("إجمالي المرتجع (%1):").arg(cur),
                     Money::fixed(currencyReturnTotal(), 2) + QLatin1Char(' ') + cur, Tone::Plain, false});
        rows.append({QStringLiteral("الصافي المستحق للمرتجع (%1):").arg(cur),
                     Money::fixed(currencyNet(), 2) + QLatin1Char(' ') + cur, Tone::Net, false});
    }
    const DocumentMath::NetTotal t = totals();
    const QString pound = QStringLiteral(" ج.م");
    rows.append({QStringLiteral("إجمالي المرتجع (قبل الخصم) ج.م:"), Money::fixed(t.total, 0) + pound, Tone::Plain,
                 hasCurrency()});
    if (const std::optional<double> discount = DocumentMath::screenDiscount(t.total, t.net))
        rows.append({QStringLiteral("إجمالي الخصم ج.م:"), Money::fixed(*discount, 0) + pound, Tone::Discount, false});
    rows.append({QStringLiteral("الصافي المستحق للمرتجع ج.م:"), Money::fixed(t.net, 0) + pound, Tone::Net, false});
    return rows;
}

template <typename Side>
QString ReturnDraft<Side>::soldText(int index, const QList<Return> &returns) const
{
    const InvoiceLine *item = original(index);
    if (!item) return {};
    const QString unitPrice = (hasCurrency() && item->currencyPrice)
                                  ? Money::fixed(*item->currencyPrice, 2) + QLatin1Char(' ') + *m_invoice->currencyName
                                  : Money::fixed(item->price, 0) + QStringLiteral(" ج.م");
    // The unit price goes in last because it may hold the currency's name: QString::arg would
    // treat a %-number inside it as a place marker for a later argument.
    return QStringLiteral("%1: %2 (المتبقي للارتجاع: %3) × %4")
        .arg(Side::boughtWord())
        .arg(item->quantity)
        .arg(remaining(index, returns))
        .arg(unitPrice);
}

template <typename Side>
std::optional<QString> ReturnDraft<Side>::firstBrokenRule(const QList<Return> &returns) const
{
    if (auto broken = DocumentMath::discountRule(cashDiscountText, percentDiscountText)) return broken;
    // Lines that come from one invoice line count together; the first of them stands for
    // the group.
    QList<const InvoiceLine *> order;
    QList<int> firstIndex;
    QList<int> wanted;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines.at(i);
        if (line.quantity <= 0) continue;
        const InvoiceLine *item = original(i);
        // Grouping is by the invoice line's address, so two return lines of 3 from a line with 4
        // left are refused as 6, though each alone would fit. Lines with no invoice line share the
        // null entry, for which remaining gives 0, so they are refused too.
        const auto at = order.indexOf(item);
        if (at < 0) {
            order.append(item);
            firstIndex.append(i);
            wanted.append(line.quantity);
        } else {
            wanted[at] += line.quantity;
        }
    }
    for (int g = 0; g < order.size(); ++g) {
        const int left = remaining(firstIndex.at(g), returns);
        if (wanted.at(g) > left)
            return QStringLiteral("الكتاب \"%1\" كميته المرتجعة المستهدفة (%2) تتجاوز الحد المتبقي القابل للارتجاع وهو "
                                  "(%3).\nيرجى تعديل العدد للمتابعة.")
                .arg(m_lines.at(firstIndex.at(g)).bookName)
                .arg(wanted.at(g))
                .arg(left);
    }
    return std::nullopt;
}

template <typename Side>
typename Side::Return ReturnDraft<Side>::build(const DocumentHeader &header) const
{
    Return r;
    static_cast<DocumentHeader &>(r) = header;
    // The return's share of the cash discount and the typed percentage; the invoice's
    // currency and factors as they are, the currency net only where the currency is named.
    std::optional<DocumentFields::DocumentCurrency> currency;
    if (m_invoice) {
        r.originalInvoiceId = m_invoice->id;
        r.originalInvoiceNumber = m_invoice->number;
        // The invoice's party replaces the one in `header`, so these assignments must follow the
        // copying of the header.
        r.partyId = m_invoice->partyId;
        r.partyName = m_invoice->partyName;
        currency =
            DocumentFields::DocumentCurrency{m_invoice->currencyName, m_invoice->multiplyBy, m_invoice->divideBy,
                                             hasCurrency() ? std::optional<double>(currencyNet()) : std::nullopt};
    }
    const DocumentMath::NetTotal t = totals();
    // Records the same share that went into totals(), so the stored discount agrees with the
    // stored net.
    static_cast<DocumentAmounts &>(r) = DocumentFields::amountsOf({t.total, t.net, cashDiscountShare(),
                                                                   DocumentMath::readNumberOr(percentDiscountText, 0)},
                                                                  currency, {});
    r.isCash = isCash;
    r.paymentSource = paymentSource;
    r.items = returnedLines();
    return r;
}

// The member bodies live in this source file and the header declares both instantiations extern; a
// further side needs its own instantiation here to link.
template class ReturnDraft<SalesReturnSide>;
template class ReturnDraft<PurchaseReturnSide>;
