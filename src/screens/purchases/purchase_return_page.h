#pragma once
// Screen "مرتجع مشتريات" (opened from the side menu): the button "فاتورة مرتجع مشتريات
// جديدة" (for users who may edit invoices) that opens the purchase return editor.
#include "widgets/screen_frame.h"

class QPushButton;

class PurchaseReturnPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit PurchaseReturnPage(QWidget *parent = nullptr);
    // Null while the user may not add returns.
    QPushButton *addButton() const { return m_add; }

private:
    void rebuildAddButton();

    QWidget *m_addHolder = nullptr;
    QPushButton *m_add = nullptr;
};
