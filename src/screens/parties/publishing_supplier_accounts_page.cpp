#include "screens/parties/publishing_supplier_accounts_page.h"

PublishingSupplierAccountsPage::PublishingSupplierAccountsPage(QWidget *parent)
    : PartyStatementPage(PartyStatement::Side::Suppliers, parent)
{
}
