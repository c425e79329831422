#pragma once
// Screen "مرتجع مشتريات" (opened from the side menu): the button "فاتورة مرتجع مشتريات جديدة"
// (for users who may edit invoices), the filters (days, supplier), the returns that pass them
// with their row actions (details, print, PDF, spreadsheet, delete) and the report of every
// purchase return.
#include "models/publishing_purchase_return_model.h"
#include "screens/documents/document_kind_page.h"

class PurchaseReturnPage : public DocumentKindPage<PublishingPurchaseReturn>
{
    Q_OBJECT
public:
    enum Column { Number, Original, Date, Supplier, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    PurchaseReturnPage(PublishingProvider *business, UserProvider *users, QWidget *parent = nullptr);
};
