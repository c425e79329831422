#pragma once
// Screen "كشوف التعبئة" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PackingListPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PackingListPage(QWidget *parent = nullptr);
};
