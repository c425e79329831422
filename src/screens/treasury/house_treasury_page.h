#pragma once
// Screen "الخزينة الرئيسية" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class HouseTreasuryPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit HouseTreasuryPage(QWidget *parent = nullptr);
};
