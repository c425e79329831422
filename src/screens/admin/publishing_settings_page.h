#pragma once
// Screen "الإعدادات" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingSettingsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingSettingsPage(QWidget *parent = nullptr);
};
