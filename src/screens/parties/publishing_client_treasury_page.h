#pragma once
// Screen "حسابات العملاء" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingClientTreasuryPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingClientTreasuryPage(QWidget *parent = nullptr);
};
