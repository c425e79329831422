#pragma once
// Screen "فاتورة مشتريات" (opened from the side menu): the button "فاتورة مشتريات جديدة", the
// filters (days, supplier), the invoices that pass them with their row actions (details,
// print, PDF, spreadsheet, delete) and the report of every purchase invoice.
#include "models/publishing_purchase_invoice_model.h"
#include "screens/documents/document_kind_page.h"

class PurchaseInvoicePage : public DocumentKindPage<PublishingPurchaseInvoice>
{
    Q_OBJECT
public:
    enum Column { Number, Date, Supplier, Books, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    explicit PurchaseInvoicePage(PublishingProvider *business, QWidget *parent = nullptr);
};
