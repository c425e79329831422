#pragma once
// Screen "تفاصيل مؤلف" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class AuthorDetailsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit AuthorDetailsPage(QWidget *parent = nullptr);
};
