#pragma once
// Screen "حسابات العملاء": the clients' account statement.
#include "screens/parties/party_statement_page.h"

class PublishingClientTreasuryPage : public PartyStatementPage
{
    Q_OBJECT
public:
    explicit PublishingClientTreasuryPage(PublishingProvider *business, QWidget *parent = nullptr);
};
