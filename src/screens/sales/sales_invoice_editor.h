#pragma once
// The editor dialog of a new sales invoice: the sales form with the walk-in buyer and the
// payment; warns before selling below cost.
#include "screens/sales/sales_document_editor.h"

class SalesInvoiceEditor : public SalesDocumentEditor
{
    Q_OBJECT
public:
    SalesInvoiceEditor(QWidget *context, PublishingProvider *store, const Setup &setup);

protected:
    bool takesPayment() const override { return true; }
    std::optional<QString> partyRule(bool hasClient) const override;
    bool importChecksStock() const override { return true; }
    bool refuseImport(const QList<PublishingSaleItem> &items) override;
    void addImported(const QList<PublishingSaleItem> &items) override;
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
};
