#pragma once
// Screen "شؤون العاملين" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingEmployeeListPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingEmployeeListPage(QWidget *parent = nullptr);
};
