/*
 * Gives PartyRegister's form and delete steps client names; each call is passed straight on, and
 * the delete moves its own copy of the client.
 */
#pragma once
// Screen "بيانات العملاء": the clients' register.
#include "screens/parties/party_register.h"

class PublishingClientsPage : public PartyRegister
{
    Q_OBJECT
public:
    explicit PublishingClientsPage(PublishingProvider *business, QWidget *parent = nullptr);

    void showClientFormDialog(const std::optional<PublishingClient> &client = std::nullopt) { showFormDialog(client); }
    QCoro::Task<void> confirmDeleteClient(PublishingClient client) { return confirmDelete(std::move(client)); }
};
