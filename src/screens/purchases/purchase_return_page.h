#pragma once
// Screen "مرتجع مشتريات" (opened from the side menu): the button "فاتورة مرتجع مشتريات جديدة"
// (for users who may edit invoices), the filters (days, supplier), the returns that pass them
// with their row actions (details, print, PDF, spreadsheet, delete) and the report of every
// purchase return.
#include "models/publishing_purchase_return_model.h"
#include "screens/sales/document_list_page.h"
#include "tables/record_table_model.h"

class QPushButton;

class PurchaseReturnPage : public DocumentListPage
{
    Q_OBJECT
public:
    enum Column { Number, Original, Date, Supplier, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    explicit PurchaseReturnPage(QWidget *parent = nullptr);

    // Null while the user may not add returns.
    QPushButton *addButton() const { return m_add; }
    const RecordTableModel<PublishingPurchaseReturn> &model() const { return m_model; }

private:
    void rebuildAddButton();
    void showList();
    QCoro::Task<void> confirmDeleteReturn(int row);

    RecordTableModel<PublishingPurchaseReturn> m_model;
    QPushButton *m_add = nullptr;
};
