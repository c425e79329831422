#include "screens/purchases/purchase_invoice_page.h"

PurchaseInvoicePage::PurchaseInvoicePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("فاتورة مشتريات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PurchaseInvoicePage"));
}
