#include "screens/sales/sales_invoice_page.h"

SalesInvoicePage::SalesInvoicePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("فاتورة مبيعات"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("SalesInvoicePage"));
}
