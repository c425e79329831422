#pragma once
// Screen "فاتورة مبيعات" (opened from the side menu): the button "فاتورة جديدة" that opens
// the sales invoice editor. The list of invoices comes with the list screens.
#include "widgets/screen_frame.h"

#include <QCoroTask>

class QPushButton;
class QSoundEffect;

class SalesInvoicePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit SalesInvoicePage(QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_add; }
    // Asks the server for the next invoice number and opens the editor. When the number
    // cannot be had, no editor opens and the failure is shown.
    QCoro::Task<void> showNewInvoiceDialog();
    // The scan beep; a clip that cannot play stays silent.
    void playBeep();

private:
    QPushButton *m_add = nullptr;
    QSoundEffect *m_beep = nullptr;
};
