#include "screens/sales/public_sales_invoices_page.h"

PublicSalesInvoicesPage::PublicSalesInvoicesPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("فواتير الجمهور"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublicSalesInvoicesPage"));
}
