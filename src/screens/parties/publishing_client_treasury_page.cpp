/*
 * Builds the shared statement page for the clients' side, adding nothing else.
 */
#include "screens/parties/publishing_client_treasury_page.h"

PublishingClientTreasuryPage::PublishingClientTreasuryPage(PublishingProvider *business, QWidget *parent)
    : PartyStatementPage(PartyStatement::Side::Clients, business, parent)
{}
