#pragma once
// Screen "بيانات العملاء" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingClientsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingClientsPage(QWidget *parent = nullptr);
};
