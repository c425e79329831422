#pragma once
// Screen "الإدارة المالية" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class AccountingDashboardPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit AccountingDashboardPage(QWidget *parent = nullptr);
};
