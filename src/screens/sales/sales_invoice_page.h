#pragma once
// Screen "فاتورة مبيعات" (opened from the side menu): the button "فاتورة جديدة" that opens the
// sales invoice editor, the filters (days, currency, client), the invoices that pass them with
// their row actions (details, print choice, PDF, spreadsheet, delete) and the list report of
// the invoices shown.
#include "models/publishing_invoice_model.h"
#include "screens/documents/document_kind_page.h"

#include <QCoroTask>

class QSoundEffect;

class SalesInvoicePage : public DocumentKindPage<PublishingSalesInvoice>
{
    Q_OBJECT
public:
    enum Column { Number, Date, Client, Books, Net, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    explicit SalesInvoicePage(PublishingProvider *business, QWidget *parent = nullptr);

    // Asks the server for the next invoice number and opens the editor. When the number
    // cannot be had, no editor opens and the failure is shown.
    QCoro::Task<void> showNewInvoiceDialog();
    // The scan beep; a clip that cannot play stays silent.
    void playBeep();

private:
    QSoundEffect *m_beep = nullptr;
};
