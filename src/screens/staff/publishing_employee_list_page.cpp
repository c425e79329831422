#include "screens/staff/publishing_employee_list_page.h"

PublishingEmployeeListPage::PublishingEmployeeListPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("شؤون العاملين"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublishingEmployeeListPage"));
}
