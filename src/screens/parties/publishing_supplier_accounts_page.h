#pragma once
// Screen "حسابات الموردين": the suppliers' account statement.
#include "screens/parties/party_statement_page.h"

class PublishingSupplierAccountsPage : public PartyStatementPage
{
    Q_OBJECT
public:
    explicit PublishingSupplierAccountsPage(PublishingProvider *business, QWidget *parent = nullptr);
};
