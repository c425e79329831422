#include "screens/accounting/accounting_dashboard_page.h"

AccountingDashboardPage::AccountingDashboardPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("الإدارة المالية"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("AccountingDashboardPage"));
}
