#include "screens/sales/quotation_page.h"

QuotationPage::QuotationPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("عروض الأسعار"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("QuotationPage"));
}
