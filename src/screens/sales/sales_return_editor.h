#pragma once
// The editor dialog of a new sales return: the return editor of the kit over a sales
// return draft, offering the store's sales invoices.
#include "domain/sales_return_draft.h"
#include "widgets/kit/return_editor.h"

class SalesReturnEditor : public SideReturnEditor<SalesReturnSide>
{
    Q_OBJECT
public:
    SalesReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                      QList<PublishingSalesInvoice> invoices, QDateTime openedAt);

protected:
    QString invoiceText(int index) const override;
    bool invoiceMatches(int, const QString &) const override { return true; }
    QList<PublishingSalesReturn> earlierReturns() const override;
    QCoro::Task<void> addReturn(PublishingProvider *store, const PublishingSalesReturn &r) override;
};
