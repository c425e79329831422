#pragma once
// Screen "مرتجع مبيعات" (opened from the side menu): the button "فاتورة مرتجع جديدة" (for
// users who may edit invoices) that opens the sales return editor, the filters (days,
// client), the returns that pass them with their row actions (details, print, PDF,
// spreadsheet, delete) and the report of every return.
#include "models/publishing_sales_return_model.h"
#include "screens/documents/document_kind_page.h"

#include <QCoroTask>

class SalesReturnPage : public DocumentKindPage<PublishingSalesReturn>
{
    Q_OBJECT
public:
    enum Column { Number, Original, Date, Client, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    SalesReturnPage(PublishingProvider *business, UserProvider *users, QWidget *parent = nullptr);

    // Asks for the next return number and opens the editor over the store's invoices; a
    // failure opens nothing and is shown.
    QCoro::Task<void> showNewReturnDialog();
};
