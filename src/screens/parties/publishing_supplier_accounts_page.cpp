/*
 * Builds the shared statement page for the suppliers' side, adding nothing else.
 */
#include "screens/parties/publishing_supplier_accounts_page.h"

PublishingSupplierAccountsPage::PublishingSupplierAccountsPage(PublishingProvider *business, QWidget *parent)
    : PartyStatementPage(PartyStatement::Side::Suppliers, business, parent)
{}
