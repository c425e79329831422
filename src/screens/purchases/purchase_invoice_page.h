#pragma once
// Screen "فاتورة مشتريات" (opened from the side menu): the button "فاتورة مشتريات جديدة"
// that opens the purchase invoice editor.
#include "widgets/screen_frame.h"

class QPushButton;

class PurchaseInvoicePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PurchaseInvoicePage(QWidget *parent = nullptr);
    QPushButton *addButton() const { return m_add; }

private:
    QPushButton *m_add = nullptr;
};
