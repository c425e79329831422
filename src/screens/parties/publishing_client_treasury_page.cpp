#include "screens/parties/publishing_client_treasury_page.h"

PublishingClientTreasuryPage::PublishingClientTreasuryPage(QWidget *parent)
    : PartyStatementPage(PartyStatement::Side::Clients, parent)
{
}
