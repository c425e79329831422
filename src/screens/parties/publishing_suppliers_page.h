#pragma once
// Screen "بيانات الموردين" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingSuppliersPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingSuppliersPage(QWidget *parent = nullptr);
};
