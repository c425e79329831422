#pragma once
// Screen "إدارة المستخدمين" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class UserManagementPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit UserManagementPage(QWidget *parent = nullptr);
};
