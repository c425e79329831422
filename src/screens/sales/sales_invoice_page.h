#pragma once
// Screen "فاتورة مبيعات" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class SalesInvoicePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit SalesInvoicePage(QWidget *parent = nullptr);
};
