#pragma once
// Screen "عروض الأسعار" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class QuotationPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit QuotationPage(QWidget *parent = nullptr);
};
