#pragma once
// The state of a return editor, sales or purchase: the invoice the books go back against,
// one line per line of that invoice with the quantity returned, the discounts as typed, the
// refund choice, the totals and summary rows, and the check of what remains returnable.
//
// A partial return carries back only its share of the invoice's cash discount
// (cash × return total / invoice total), so two halves of an invoice never deduct the
// whole discount twice. What remains returnable is counted per invoice line: a return line
// names the invoice line it comes from (`originalItemId`), so a book sold on two lines can
// come back in full. Lines that come from one invoice line are checked together against
// what remains of it. A line without that link is matched by book id, else by trimmed
// name; a line that matches none has nothing to return (never "the first line"). Earlier
// return lines without the link take from their book's invoice lines in order.
#include "domain/document_editor_state.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_purchase_invoice_model.h"
#include "models/publishing_purchase_return_model.h"
#include "models/publishing_sales_return_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// What differs between the sales and the purchase side.
struct SalesReturnSide
{
    using Invoice = PublishingSalesInvoice;
    using InvoiceLine = PublishingSaleItem;
    using Return = PublishingSalesReturn;
    using Line = PublishingReturnItem;
    static Line lineFrom(const InvoiceLine &sold);
    static QString boughtWord(); // the invoice line's quantity in a row: "المباع"
};

struct PurchaseReturnSide
{
    using Invoice = PublishingPurchaseInvoice;
    using InvoiceLine = PublishingPurchaseItem;
    using Return = PublishingPurchaseReturn;
    using Line = PublishingPurchaseReturnItem;
    static Line lineFrom(const InvoiceLine &bought);
    static QString boughtWord(); // "المشترى"
};

template <typename Side>
class ReturnDraft
{
public:
    using Invoice = typename Side::Invoice;
    using InvoiceLine = typename Side::InvoiceLine;
    using Return = typename Side::Return;
    using Line = typename Side::Line;
    using IdMaker = std::function<QString()>;

    // Chooses the invoice: lines made afresh (quantity 0, new ids), the discounts and the
    // refund prefilled from it.
    void chooseInvoice(const Invoice &invoice, const IdMaker &newId);
    const std::optional<Invoice> &invoice() const { return m_invoice; }

    const QList<Line> &lines() const { return m_lines; }
    // Sets a line's quantity from its typed text (not a whole number: 0).
    void setQuantityText(int index, const QString &text);
    void setQuantity(int index, int quantity);
    // A line takes part when its quantity is above 0.
    QList<Line> returnedLines() const;
    bool canSave() const { return m_invoice && !returnedLines().isEmpty(); }

    QString cashDiscountText = QStringLiteral("0");
    QString percentDiscountText = QStringLiteral("0");
    // Refund: cash flag and source ("bank", "treasury"); "credit" clears the flag.
    bool isCash = true;
    QString paymentSource = QStringLiteral("bank");
    // "bank", "treasury" or "credit".
    QString refundChoice() const { return isCash ? paymentSource : QStringLiteral("credit"); }
    void chooseRefund(const QString &choice);

    bool hasCurrency() const { return m_invoice && m_invoice->currencyName.has_value(); }

    // ---- the invoice line a return line comes from, and what remains of it ----
    // The first invoice line of the same book id (trimmed), else of the same trimmed name;
    // null when none.
    static const InvoiceLine *findOriginalItem(const Invoice &invoice, const Line &line);
    // Whether a line of an earlier return is of the same book as `line`: the earlier line's
    // book id decides (empty: trimmed names compared).
    static bool sameReturnItem(const Line &earlier, const Line &line);
    // Whether an earlier return line without a link to its invoice line is of that line's
    // book: the earlier line's book id decides (empty: trimmed names compared).
    static bool coversInvoiceLine(const Line &earlier, const InvoiceLine &item);
    // The index of the invoice line a return line comes from: its link, else the first line
    // of its book (findOriginalItem); -1 when none.
    static int invoiceLineIndex(const Invoice &invoice, const Line &line);
    // Per invoice line, its quantity less what earlier returns of the invoice took of it
    // (below 0 when they took more).
    static QList<int> leftPerInvoiceLine(const Invoice &invoice, const QList<Return> &returns);
    // The invoice line's quantity less what earlier returns took (0 when no invoice line).
    int remaining(int index, const QList<Return> &returns) const;

    // ---- figures ----
    double returnTotal() const; // T
    double cashDiscountShare() const; // the share of the typed cash discount
    DocumentMath::NetTotal totals() const; // N from T, the share and the percentage
    double currencyReturnTotal() const; // CR
    double currencyNet() const; // CN

    QList<SummaryRow> summaryRows() const;
    // The invoice-line description of a row: "المباع: 5 (المتبقي للارتجاع: 3) × 100 ج.م".
    QString soldText(int index, const QList<Return> &returns) const;

    // The first broken rule on saving: discounts, then each invoice line's returned
    // quantity (summed over the return lines that come from it) against what remains. None
    // when the return may be saved.
    std::optional<QString> firstBrokenRule(const QList<Return> &returns) const;

    // The record under `header` (dated "yyyy-MM-dd HH:mm"); its party is the invoice's.
    Return build(const DocumentHeader &header) const;

private:
    const InvoiceLine *original(int index) const;

    std::optional<Invoice> m_invoice;
    QList<Line> m_lines;
};

extern template class ReturnDraft<SalesReturnSide>;
extern template class ReturnDraft<PurchaseReturnSide>;
