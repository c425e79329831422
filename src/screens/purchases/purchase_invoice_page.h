#pragma once
// Screen "فاتورة مشتريات" (opened from the side menu): the button "فاتورة مشتريات جديدة", the
// filters (days, supplier), the invoices that pass them with their row actions (details,
// print, PDF, spreadsheet, delete) and the report of every purchase invoice.
#include "models/publishing_purchase_invoice_model.h"
#include "screens/sales/document_list_page.h"
#include "tables/record_table_model.h"

class QPushButton;

class PurchaseInvoicePage : public DocumentListPage
{
    Q_OBJECT
public:
    enum Column { Number, Date, Supplier, Books, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    explicit PurchaseInvoicePage(QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_add; }
    const RecordTableModel<PublishingPurchaseInvoice> &model() const { return m_model; }

private:
    void showList();
    QCoro::Task<void> confirmDeleteInvoice(int row);

    RecordTableModel<PublishingPurchaseInvoice> m_model;
    QPushButton *m_add = nullptr;
};
