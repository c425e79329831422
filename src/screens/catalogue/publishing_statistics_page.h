#pragma once
// Screen "الإحصائيات والتقارير" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingStatisticsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingStatisticsPage(QWidget *parent = nullptr);
};
