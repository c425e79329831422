#pragma once
// Screen "تفاصيل كتاب" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class BookDetailsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit BookDetailsPage(QWidget *parent = nullptr);
};
