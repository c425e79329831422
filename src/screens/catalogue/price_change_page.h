#pragma once
// Screen "تغيير الأسعار الذكي" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PriceChangePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PriceChangePage(QWidget *parent = nullptr);
};
