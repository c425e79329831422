#pragma once
// Screen "مرتجع مشتريات" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PurchaseReturnPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PurchaseReturnPage(QWidget *parent = nullptr);
};
