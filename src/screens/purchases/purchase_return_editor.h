#pragma once
// The editor dialog of a new purchase return: the return editor of the kit over a purchase
// return draft, offering the store's purchase invoices through a search field.
#include "domain/purchase_return_draft.h"
#include "widgets/kit/return_editor.h"

class PurchaseReturnEditor : public ReturnEditor
{
    Q_OBJECT
public:
    PurchaseReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                         QList<PublishingPurchaseInvoice> invoices, QDateTime openedAt);

    const PurchaseReturnDraft &draft() const { return m_draft; }

protected:
    int invoiceCount() const override { return int(m_invoices.size()); }
    QString invoiceText(int index) const override;
    bool invoiceMatches(int index, const QString &search) const override;
    void chooseDraftInvoice(int index) override;
    bool hasInvoice() const override { return m_draft.invoice().has_value(); }
    bool invoiceIsCash() const override { return m_draft.invoice() && m_draft.invoice()->isCash; }
    int lineCount() const override { return int(m_draft.lines().size()); }
    QString lineName(int row) const override { return m_draft.lines().value(row).bookName; }
    QString boughtText(int row) const override { return m_draft.soldText(row, earlierReturns()); }
    int lineQuantity(int row) const override { return m_draft.lines().value(row).quantity; }
    void setQuantityText(int row, const QString &text) override { m_draft.setQuantityText(row, text); }
    int remaining(int row) const override { return m_draft.remaining(row, earlierReturns()); }
    QString &cashDiscountText() override { return m_draft.cashDiscountText; }
    QString &percentDiscountText() override { return m_draft.percentDiscountText; }
    QString refundChoice() const override { return m_draft.refundChoice(); }
    void chooseRefund(const QString &choice) override { m_draft.chooseRefund(choice); }
    QList<SummaryRow> summaryRows() const override { return m_draft.summaryRows(); }
    bool canSave() const override { return m_draft.canSave(); }
    std::optional<QString> firstBrokenRule() const override { return m_draft.firstBrokenRule(earlierReturns()); }
    QCoro::Task<void> post(QString date) override;

private:
    QList<PublishingPurchaseReturn> earlierReturns() const;

    QList<PublishingPurchaseInvoice> m_invoices;
    PurchaseReturnDraft m_draft;
};
