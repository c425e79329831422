/*
 * Gives PartyRegister's form and delete steps supplier names; suppliers use the PublishingClient
 * record too, and the delete moves its own copy of it on.
 */
#pragma once
// Screen "بيانات الموردين": the suppliers' register.
#include "screens/parties/party_register.h"

class PublishingSuppliersPage : public PartyRegister
{
    Q_OBJECT
public:
    explicit PublishingSuppliersPage(PublishingProvider *business, QWidget *parent = nullptr);

    void showSupplierFormDialog(const std::optional<PublishingClient> &supplier = std::nullopt)
    {
        showFormDialog(supplier);
    }
    QCoro::Task<void> confirmDeleteSupplier(PublishingClient supplier) { return confirmDelete(std::move(supplier)); }
};
