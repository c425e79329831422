#pragma once
// The state of a sales return editor: the invoice the books come back from, one line per
// line of that invoice with the quantity returned, the discounts as typed, the refund
// choice, the totals and summary rows, and the check of what remains returnable.
//
// A partial return carries back only its share of the invoice's cash discount
// (cash × return total / invoice total), so two halves of an invoice never deduct the
// whole discount twice. Lines of one book are checked together against what remains.
#include "domain/document_editor_state.h"
#include "models/publishing_invoice_model.h"
#include "models/publishing_sales_return_model.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class SalesReturnDraft
{
public:
    using IdMaker = std::function<QString()>;

    SalesReturnDraft() = default;

    // Chooses the invoice: lines made afresh (quantity 0, new ids), the discounts and the
    // refund prefilled from it.
    void chooseInvoice(const PublishingSalesInvoice &invoice, const IdMaker &newId);
    const std::optional<PublishingSalesInvoice> &invoice() const { return m_invoice; }

    const QList<PublishingReturnItem> &lines() const { return m_lines; }
    // Sets a line's quantity from its typed text (not a whole number: 0).
    void setQuantityText(int index, const QString &text);
    void setQuantity(int index, int quantity);
    // A line takes part when its quantity is above 0.
    QList<PublishingReturnItem> returnedLines() const;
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

    // ---- figures ----
    // What the earlier returns of this invoice took back of a book.
    static int returnedBefore(const QList<PublishingSalesReturn> &returns, const QString &invoiceId,
                              const QString &bookId);
    // The sold quantity (first invoice line of the book) less what earlier returns took.
    int remaining(const QString &bookId, const QList<PublishingSalesReturn> &returns) const;
    int soldQuantity(const QString &bookId) const;

    double returnTotal() const;                // T
    double cashDiscountShare() const;          // the share of the typed cash discount
    DocumentMath::NetTotal totals() const;     // N from T, the share and the percentage
    double currencyReturnTotal() const;        // CR
    double currencyNet() const;                // CN

    QList<SummaryRow> summaryRows() const;
    // The sold-line description of a row: "المباع: 5 (المتبقي للارتجاع: 3) × 100 ج.م".
    QString soldText(int index, const QList<PublishingSalesReturn> &returns) const;

    // The first broken rule on saving: discounts, then each book's returned quantity
    // (summed over its lines) against what remains. None when the return may be saved.
    std::optional<QString> firstBrokenRule(const QList<PublishingSalesReturn> &returns) const;

    // The record, dated `date` ("yyyy-MM-dd HH:mm").
    PublishingSalesReturn build(const QString &id, int returnNumber, const QString &date) const;

private:
    std::optional<PublishingSalesInvoice> m_invoice;
    QList<PublishingReturnItem> m_lines;
};
