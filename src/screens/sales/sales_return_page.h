#pragma once
// Screen "مرتجع مبيعات" (opened from the side menu): the button "فاتورة مرتجع جديدة" (for
// users who may edit invoices) that opens the sales return editor. The list of returns
// comes with the list screens.
#include "widgets/screen_frame.h"

#include <QCoroTask>

class QPushButton;

class SalesReturnPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit SalesReturnPage(QWidget *parent = nullptr);

    // Null while the user may not add returns.
    QPushButton *addButton() const { return m_add; }
    // Asks for the next return number and opens the editor over the store's invoices; a
    // failure opens nothing and is shown.
    QCoro::Task<void> showNewReturnDialog();

private:
    void rebuildAddButton();

    QWidget *m_addHolder = nullptr;
    QPushButton *m_add = nullptr;
};
