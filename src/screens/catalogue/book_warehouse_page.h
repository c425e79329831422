#pragma once
// Screen "مخزن الكتب" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class BookWarehousePage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit BookWarehousePage(QWidget *parent = nullptr);
};
