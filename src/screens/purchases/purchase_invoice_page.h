#pragma once
// Screen "فاتورة مشتريات" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PurchaseInvoicePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PurchaseInvoicePage(QWidget *parent = nullptr);
};
