#pragma once
// Screen "حساب البنك" (opened from the side menu). Only its frame so far.
#include "widgets/screen_frame.h"

class BankTransactionsPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit BankTransactionsPage(QWidget *parent = nullptr);
};
