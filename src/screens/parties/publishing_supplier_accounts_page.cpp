#include "screens/parties/publishing_supplier_accounts_page.h"

PublishingSupplierAccountsPage::PublishingSupplierAccountsPage(QWidget *parent)
    : ScreenFrame(QStringLiteral("حسابات الموردين"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("PublishingSupplierAccountsPage"));
}
