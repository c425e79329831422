#pragma once
// The editor dialog of a new or edited quotation: the sales form without payment; an import
// skips books the quotation already holds.
#include "screens/sales/sales_document_editor.h"

class QuotationEditor : public SalesDocumentEditor
{
    Q_OBJECT
public:
    QuotationEditor(QWidget *context, PublishingProvider *store, const Setup &setup);

protected:
    bool takesPayment() const override { return false; }
    std::optional<QString> partyRule(bool hasClient) const override;
    bool importChecksStock() const override { return false; }
    void addImported(const QList<PublishingSaleItem> &items) override;
    QCoro::Task<bool> send(QPointer<PublishingProvider> store) override;
};
