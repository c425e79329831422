#pragma once
// Screen "فواتير الجمهور" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublicSalesInvoicesPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublicSalesInvoicesPage(QWidget *parent = nullptr);
};
