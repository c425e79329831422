/*
 * Shows a party's data in editable fields and builds a new record from them on request. The
 * constructor fills the fields from the given entry, or from an empty record when there is none,
 * and entry() reads them back as they stand at that moment. Pressing save only emits
 * saveRequested, so the receiver has to call entry() and decide what happens to the dialog.
 */
#include "screens/parties/party_form_dialog.h"

#include "utils/record_id.h"
#include "widgets/kit/form_field.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The id is made once here, not in entry(), so repeated saves of one new party carry the same id.
// The test reads m_entry, which is declared first and so is already filled when m_newId is set.
PartyFormDialog::PartyFormDialog(QWidget *context, const QString &title, std::optional<PublishingClient> entry)
    : AppDialog(context), m_entry(std::move(entry)), m_newId(m_entry ? QString() : newRecordId())
{
    setObjectName(QStringLiteral("PartyFormDialog"));
    setHeading(title);
    const auto text = [this](const QString &label, const QString &value, QWidget *trailing = nullptr) {
        auto *edit = new QLineEdit(value);
        auto *field = new FormField(label, edit, this, trailing);
        contentLayout()->addWidget(field);
        return field;
    };
    const auto check = [this](bool on) {
        auto *box = new QCheckBox(QStringLiteral("واتساب"), this);
        box->setChecked(on);
        return box;
    };
    const PublishingClient start = m_entry.value_or(PublishingClient{});
    m_name = text(QStringLiteral("اسم الشركة"), start.companyName);
    m_manager = text(QStringLiteral("اسم المدير"), start.managerName);
    m_address = text(QStringLiteral("العنوان"), start.address.value_or(QString()));
    m_landline = text(QStringLiteral("تليفون ارضى"), start.landline.value_or(QString()));
    // The box has to exist before the mobile field below, which takes it as its trailing widget.
    m_whatsApp1 = check(start.isWhatsApp1);
    m_mobile1 = text(QStringLiteral("موبايل 1"), start.mobile1, m_whatsApp1);
    m_whatsApp2 = check(start.isWhatsApp2);
    m_mobile2 = text(QStringLiteral("موبايل 2"), start.mobile2.value_or(QString()), m_whatsApp2);
    setMinimumWidth(420);

    m_cancel = addAction(QStringLiteral("الغاء"));
    m_save = addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    m_save->setDefault(true); // Enter in any field saves
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PartyFormDialog::saveRequested);
    m_name->setFocus();
}

PublishingClient PartyFormDialog::entry() const
{
    // Starts from an empty record, not from m_entry, so anything the form has no field for comes
    // back at its default, even when editing.
    PublishingClient client;
    client.id = m_entry ? m_entry->id : m_newId;
    client.companyName = m_name->lineEdit()->text();
    client.managerName = m_manager->lineEdit()->text();
    client.address = m_address->lineEdit()->text();
    client.landline = m_landline->lineEdit()->text();
    client.mobile1 = m_mobile1->lineEdit()->text();
    client.isWhatsApp1 = m_whatsApp1->isChecked();
    client.mobile2 = m_mobile2->lineEdit()->text();
    client.isWhatsApp2 = m_whatsApp2->isChecked();
    return client;
}
