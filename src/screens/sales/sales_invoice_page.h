#pragma once
// Screen "فاتورة مبيعات" (opened from the side menu): the button "فاتورة جديدة" that opens the
// sales invoice editor, the filters (days, currency, client), the invoices that pass them with
// their row actions (details, print choice, PDF, spreadsheet, delete) and the list report of
// the invoices shown.
#include "models/publishing_invoice_model.h"
#include "screens/sales/document_list_page.h"
#include "tables/record_table_model.h"

#include <QCoroTask>

class QPushButton;
class QSoundEffect;

class SalesInvoicePage : public DocumentListPage
{
    Q_OBJECT
public:
    enum Column { Number, Date, Client, Books, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    explicit SalesInvoicePage(QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_add; }
    // Asks the server for the next invoice number and opens the editor. When the number
    // cannot be had, no editor opens and the failure is shown.
    QCoro::Task<void> showNewInvoiceDialog();
    // The scan beep; a clip that cannot play stays silent.
    void playBeep();

    // The invoices the filters keep, in the store's order.
    QList<PublishingSalesInvoice> filteredInvoices() const;
    const RecordTableModel<PublishingSalesInvoice> &model() const { return m_model; }

private:
    void showList();
    QCoro::Task<void> confirmDeleteInvoice(int row);
    QCoro::Task<void> printList();

    RecordTableModel<PublishingSalesInvoice> m_model;
    QPushButton *m_add = nullptr;
    QSoundEffect *m_beep = nullptr;
};
