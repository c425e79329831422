#pragma once
// Screen "مرتجع مبيعات" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class SalesReturnPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit SalesReturnPage(QWidget *parent = nullptr);
};
