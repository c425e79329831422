#include "screens/sales/sales_return_page.h"

SalesReturnPage::SalesReturnPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("مرتجع مبيعات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("SalesReturnPage"));
}
