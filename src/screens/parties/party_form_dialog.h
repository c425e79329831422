#pragma once
// The form of a client or supplier: company, manager, address, landline, two mobiles each
// with its WhatsApp box, and "الغاء" / "حفظ". The register saves it; the dialog only holds
// what was typed.
#include "models/publishing_client_model.h"
#include "widgets/app_dialog.h"

#include <optional>

class FormField;
class QCheckBox;

class PartyFormDialog : public AppDialog
{
    Q_OBJECT
public:
    // `entry`: the party to edit (its values fill the fields), or none to add.
    PartyFormDialog(QWidget *context, const QString &title, std::optional<PublishingClient> entry);

    // The entry as typed (texts untrimmed, empty fields as empty texts), with the edited
    // party's id, or for a new party the id this form creates it under (the same on every
    // press of save); the supplier flag is the register's to set.
    PublishingClient entry() const;
    bool isEditing() const { return m_entry.has_value(); }

    FormField *nameField() const { return m_name; }
    FormField *managerField() const { return m_manager; }
    FormField *addressField() const { return m_address; }
    FormField *landlineField() const { return m_landline; }
    FormField *mobile1Field() const { return m_mobile1; }
    FormField *mobile2Field() const { return m_mobile2; }
    QCheckBox *whatsApp1() const { return m_whatsApp1; }
    QCheckBox *whatsApp2() const { return m_whatsApp2; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

signals:
    void saveRequested();

private:
    std::optional<PublishingClient> m_entry;
    QString m_newId;
    FormField *m_name, *m_manager, *m_address, *m_landline, *m_mobile1, *m_mobile2;
    QCheckBox *m_whatsApp1, *m_whatsApp2;
    QPushButton *m_cancel, *m_save;
};
