#include "screens/admin/user_management_page.h"

UserManagementPage::UserManagementPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("إدارة المستخدمين"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("UserManagementPage"));
}
