#pragma once
// The editor dialog of a new purchase return: the return editor of the kit over a purchase
// return draft, offering the store's purchase invoices through a search field.
#include "domain/purchase_return_draft.h"
#include "widgets/kit/return_editor.h"

class PurchaseReturnEditor : public SideReturnEditor<PurchaseReturnSide>
{
    Q_OBJECT
public:
    PurchaseReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                         QList<PublishingPurchaseInvoice> invoices, QDateTime openedAt);

protected:
    QString invoiceText(int index) const override;
    bool invoiceMatches(int index, const QString &search) const override;
    QList<PublishingPurchaseReturn> earlierReturns() const override;
    QCoro::Task<void> addReturn(PublishingProvider *store, const PublishingPurchaseReturn &r) override;
};
