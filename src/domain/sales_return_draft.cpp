/*
 * Keeps the working state of a return against one invoice. Choosing the invoice copies its lines
 * without their sold quantities, the quantity setters recompute line totals, and the totals,
 * summary rows and final record are derived afresh from those lines and the typed discount texts
 * on each call. Lines with a quantity above zero are the ones that count. Earlier returns are
 * passed in by the caller, not stored. Neither the setters nor build() enforce the limits, so
 * firstBrokenRule() has to be asked before build().
 */
#include "domain/sales_return_draft.h"

#include "domain/money.h"

#include <QHash>

using DocumentMath::roundHalfAway;

// Starts the draft over: lines of a previously chosen invoice are dropped, and discounts, payment
// source and cash flag are overwritten with the invoice's own. Each sold line becomes a return
// line under a fresh id, keeping the price and cost of the sale rather than the catalogue's
// present ones.
void SalesReturnDraft::chooseInvoice(const PublishingSalesInvoice &invoice, const IdMaker &newId)
{
    m_invoice = invoice;
    cashDiscountText = DocumentMath::shortestDecimal(invoice.cashDiscount);
    percentDiscountText = DocumentMath::shortestDecimal(invoice.percentageDiscount);
    paymentSource = invoice.paymentSource;
    isCash = invoice.isCash;
    m_lines.clear();
    for (const PublishingSaleItem &sold : invoice.items) {
        PublishingReturnItem line;
        line.id = newId();
        line.bookId = sold.bookId;
        line.bookName = sold.bookName;
        line.price = sold.price;
        line.currencyPrice = sold.currencyPrice;
        // The currency total is set together with the currency price, so a line sold in a currency
        // has both even before a quantity is entered.
        if (sold.currencyPrice)
            line.currencyTotal = 0;
        line.cost = sold.cost;
        m_lines.append(line);
    }
}

void SalesReturnDraft::setQuantityText(int index, const QString &text)
{
    // Text that does not read as a whole number becomes 0, which takes the line out of the return
    // instead of leaving its previous quantity in place.
    setQuantity(index, DocumentMath::readWhole(text).value_or(0));
}

// Ignores an index outside the lines. The quantity is stored as given, even when negative or above
// what was sold; the sums skip anything not above zero, and firstBrokenRule() reports an excess.
void SalesReturnDraft::setQuantity(int index, int quantity)
{
    if (index < 0 || index >= m_lines.size())
        return;
    PublishingReturnItem &line = m_lines[index];
    line.quantity = quantity;
    // Each line is rounded on its own before the lines are summed, so the return total agrees with
    // the line totals and not with one rounding of the raw products.
    line.total = roundHalfAway(quantity * line.price);
    if (line.currencyPrice)
        line.currencyTotal = roundHalfAway(quantity * *line.currencyPrice);
}

QList<PublishingReturnItem> SalesReturnDraft::returnedLines() const
{
    QList<PublishingReturnItem> lines;
    for (const PublishingReturnItem &line : m_lines)
        if (line.quantity > 0)
            lines.append(line);
    return lines;
}

void SalesReturnDraft::chooseRefund(const QString &choice)
{
    // Choosing credit leaves paymentSource as it was, and build() stores that source next to a
    // false isCash. Any other choice is itself taken as the payment source.
    if (choice == QStringLiteral("credit")) {
        isCash = false;
    } else {
        isCash = true;
        paymentSource = choice;
    }
}

// Adds up the book over all returns of the invoice and all their lines: earlier returns of 2 and 3
// copies give 5. The result is only as complete as the list passed in.
int SalesReturnDraft::returnedBefore(const QList<PublishingSalesReturn> &returns, const QString &invoiceId,
                                     const QString &bookId)
{
    int sum = 0;
    for (const PublishingSalesReturn &r : returns) {
        if (r.originalInvoiceId != invoiceId)
            continue;
        for (const PublishingReturnItem &line : r.items)
            if (line.bookId == bookId)
                sum += line.quantity;
    }
    return sum;
}

int SalesReturnDraft::soldQuantity(const QString &bookId) const
{
    if (!m_invoice)
        return 0;
    for (const PublishingSaleItem &sold : m_invoice->items)
        if (sold.bookId == bookId)
            return sold.quantity;
    return 0;
}

// The quantities typed in this draft are not subtracted, so the figure stays put while the user
// edits.
int SalesReturnDraft::remaining(const QString &bookId, const QList<PublishingSalesReturn> &returns) const
{
    if (!m_invoice)
        return 0;
    return DocumentMath::remainingReturnable(soldQuantity(bookId), returnedBefore(returns, m_invoice->id, bookId));
}

double SalesReturnDraft::returnTotal() const
{
    double sum = 0;
    for (const PublishingReturnItem &line : m_lines)
        if (line.quantity > 0)
            sum += line.total;
    return roundHalfAway(sum);
}

double SalesReturnDraft::cashDiscountShare() const
{
    // The typed discount belongs to the whole invoice, so it is weighed with the return total
    // against the invoice total. Without an invoice there is nothing to weigh it against and the
    // typed amount is returned as it is. Unreadable text counts as 0.
    const double typed = DocumentMath::readNumberOr(cashDiscountText, 0);
    if (!m_invoice)
        return typed;
    return Money::round(DocumentMath::cashDiscountShare(typed, returnTotal(), m_invoice->total), 2);
}

DocumentMath::NetTotal SalesReturnDraft::totals() const
{
    // The cash discount passed on is the share of this return, not the typed amount; the
    // percentage goes in as typed.
    return DocumentMath::netTotal(returnTotal(), cashDiscountShare(),
                                  DocumentMath::readNumberOr(percentDiscountText, 0));
}

double SalesReturnDraft::currencyReturnTotal() const
{
    if (!hasCurrency())
        return 0;
    double sum = 0;
    for (const PublishingReturnItem &line : m_lines)
        if (line.quantity > 0)
            sum += line.currencyTotal.value_or(0);
    return roundHalfAway(sum);
}

double SalesReturnDraft::currencyNet() const
{
    // This check must come first: the factors below are read through m_invoice without another
    // test. A factor the invoice lacks counts as 1, which is neutral for both multiplying and
    // dividing.
    if (!hasCurrency())
        return 0;
    return DocumentMath::returnCurrencyNet(currencyReturnTotal(), cashDiscountShare(),
                                           DocumentMath::readNumberOr(percentDiscountText, 0),
                                           m_invoice->multiplyBy.value_or(1), m_invoice->divideBy.value_or(1));
}

QList<SummaryRow> SalesReturnDraft::summaryRows() const
{
    using Tone = SummaryRow::Tone;
    QList<SummaryRow> rows;
    if (hasCurrency()) {
        const QString cur = *m_invoice->currencyName;
        rows.append({QStringLiteral("إجمالي المرتجع (%1):").arg(cur), Money::fixed(currencyReturnTotal(), 2) + QLatin1Char(' ') + cur,
                     Tone::Plain, false});
        rows.append({QStringLiteral("الصافي المستحق للمرتجع (%1):").arg(cur), Money::fixed(currencyNet(), 2) + QLatin1Char(' ') + cur,
                     Tone::Net, false});
    }
    const DocumentMath::NetTotal t = totals();
    const QString pound = QStringLiteral(" ج.م");
    rows.append({QStringLiteral("إجمالي المرتجع (قبل الخصم) ج.م:"), DocumentMath::whole(t.total) + pound, Tone::Plain,
                 hasCurrency()});
    // The discount row appears only when there is a discount: a total of 500 with a net of 450
    // shows 50, while equal amounts leave the row out.
    if (t.total - t.net > 0)
        rows.append({QStringLiteral("إجمالي الخصم ج.م:"), DocumentMath::whole(t.total - t.net) + pound, Tone::Discount, false});
    rows.append({QStringLiteral("الصافي المستحق للمرتجع ج.م:"), DocumentMath::whole(t.net) + pound, Tone::Net, false});
    return rows;
}

QString SalesReturnDraft::soldText(int index, const QList<PublishingSalesReturn> &returns) const
{
    if (!m_invoice || index < 0 || index >= m_lines.size())
        return {};
    const PublishingReturnItem &line = m_lines.at(index);
    const PublishingSaleItem *sold = nullptr;
    for (const PublishingSaleItem &s : m_invoice->items)
        if (s.bookId == line.bookId) {
            sold = &s;
            break;
        }
    if (!sold)
        return {};
    // The currency price is shown only if the invoice has a currency and this line was sold with a
    // currency price; otherwise the price is in pounds.
    const QString unitPrice = (hasCurrency() && sold->currencyPrice)
                                  ? Money::fixed(*sold->currencyPrice, 2) + QLatin1Char(' ') + *m_invoice->currencyName
                                  : DocumentMath::whole(sold->price) + QStringLiteral(" ج.م");
    return QStringLiteral("المباع: %1 (المتبقي للارتجاع: %2) × %3")
        .arg(sold->quantity)
        .arg(remaining(line.bookId, returns))
        .arg(unitPrice);
}

// Checks the cash discount, then the percentage, then the quantities, and returns only the first
// message. Unreadable discount text passes, in line with the totals, which count it as 0. A draft
// with no returned lines passes too.
std::optional<QString> SalesReturnDraft::firstBrokenRule(const QList<PublishingSalesReturn> &returns) const
{
    const std::optional<double> cash = DocumentMath::readNumber(cashDiscountText);
    if (cash && *cash < 0)
        return QStringLiteral("الخصم النقدي لا يمكن أن يكون أقل من صفر.");
    const std::optional<double> percent = DocumentMath::readNumber(percentDiscountText);
    if (percent && (*percent < 0 || *percent > 100))
        return QStringLiteral("نسبة الخصم يجب أن تكون من 0 إلى 100.");
    // Lines of one book count together.
    QList<QString> order;
    // QHash has no defined order, so `order` remembers the books as first met and the message
    // names the first offending one in line order.
    QHash<QString, int> wanted;
    QHash<QString, QString> names;
    for (const PublishingReturnItem &line : m_lines) {
        if (line.quantity <= 0)
            continue;
        if (!wanted.contains(line.bookId)) {
            order.append(line.bookId);
            names.insert(line.bookId, line.bookName);
        }
        // A missing key starts at 0, so two lines of 3 and 4 copies give 7; with 6 left to return,
        // the book is refused although each line alone would fit.
        wanted[line.bookId] += line.quantity;
    }
    for (const QString &bookId : order) {
        const int left = remaining(bookId, returns);
        if (wanted.value(bookId) > left)
            return QStringLiteral("الكتاب \"%1\" كميته المرتجعة المستهدفة (%2) تتجاوز الحد المتبقي القابل للارتجاع وهو (%3).\nيرجى تعديل العدد للمتابعة.")
                .arg(names.value(bookId))
                .arg(wanted.value(bookId))
                .arg(left);
    }
    return std::nullopt;
}

PublishingSalesReturn SalesReturnDraft::build(const QString &id, int returnNumber, const QString &date) const
{
    PublishingSalesReturn r;
    r.id = id;
    r.returnNumber = returnNumber;
    r.date = date;
    const DocumentMath::NetTotal t = totals();
    r.total = t.total;
    // The record stores the share of the discount that falls on this return, so it fits the stored
    // total and net.
    r.cashDiscount = cashDiscountShare();
    r.percentageDiscount = DocumentMath::readNumberOr(percentDiscountText, 0);
    r.netTotal = t.net;
    // Client, currency and factors come from the chosen invoice, so the return is booked on the
    // terms of the sale. Without an invoice these fields keep their defaults.
    if (m_invoice) {
        r.originalInvoiceId = m_invoice->id;
        r.originalInvoiceNumber = m_invoice->invoiceNumber;
        r.clientId = m_invoice->clientId;
        r.clientName = m_invoice->clientName;
        r.currencyName = m_invoice->currencyName;
        r.multiplyBy = m_invoice->multiplyBy;
        r.divideBy = m_invoice->divideBy;
        if (hasCurrency())
            r.currencyNetTotal = currencyNet();
    }
    r.isCash = isCash;
    r.paymentSource = paymentSource;
    r.items = returnedLines();
    return r;
}
