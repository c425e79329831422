#include "screens/purchases/purchase_return_page.h"

PurchaseReturnPage::PurchaseReturnPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("مرتجع مشتريات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PurchaseReturnPage"));
}
