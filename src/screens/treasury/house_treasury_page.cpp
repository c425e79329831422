#include "screens/treasury/house_treasury_page.h"

HouseTreasuryPage::HouseTreasuryPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("الخزينة الرئيسية"), Variant::Dark, parent)
{
    setObjectName(QStringLiteral("HouseTreasuryPage"));
}
