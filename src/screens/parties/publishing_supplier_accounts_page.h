#pragma once
// Screen "حسابات الموردين" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class PublishingSupplierAccountsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PublishingSupplierAccountsPage(QWidget *parent = nullptr);
};
