#include "screens/catalogue/price_change_page.h"

PriceChangePage::PriceChangePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("تغيير الأسعار الذكي"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PriceChangePage"));
}
