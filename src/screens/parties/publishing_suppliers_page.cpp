#include "screens/parties/publishing_suppliers_page.h"

PublishingSuppliersPage::PublishingSuppliersPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("بيانات الموردين"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublishingSuppliersPage"));
}
