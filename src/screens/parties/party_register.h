#pragma once
// The register of clients or of suppliers: the twin screens differ only in their texts, keys
// and supplier flag (PartyRegister::Kind). A table of the store's list with edit and delete
// on each row, the add and template buttons, and the contact report.
#include "models/publishing_client_model.h"
#include "screens/parties/party_form_dialog.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

#include <QPointer>
#include <optional>

class PublishingProvider;
class QToolButton;

class PartyRegister : public ListScreen
{
    Q_OBJECT
public:
    struct Kind
    {
        bool isSupplier;
        QString title;
        QString addButton;
        QString addKey, editKey, deleteKey;
        QString addLabel, editLabel, deleteLabel; // named by the refusal dialog
        QString emptyText;
        QString formAddTitle, formEditTitle;
        QString deleteQuestion; // before the quoted name
        std::optional<QString> reportTitle; // none: the report's own
        QString printJob;
        QString importProgress; // "جاري استيراد العملاء..."
        QString importDone; // the success snack bar
        bool redErrorMarks; // error lines with a red mark (else "• ")
        QString errorsClose; // the error dialog's button
    };

    enum Column { CompanyName, Manager, Address, Landline, Mobile1, Mobile2, Actions };

    // The entries shown, in the store's order.
    const QList<PublishingClient> &entries() const { return m_model.records(); }
    QPushButton *addEntryButton() const { return m_add; }
    QToolButton *printButton() const { return m_print; }
    QPushButton *templateButton() const { return m_template; }
    QPushButton *importButton() const { return m_import; }
    // The form open now, if any.
    PartyFormDialog *openForm() const { return m_form; }

    // Opens the form to add (none) or to edit an entry.
    void showFormDialog(const std::optional<PublishingClient> &entry = std::nullopt);
    // Asks "تأكيد الحذف" and deletes the entry once confirmed.
    QCoro::Task<void> confirmDelete(PublishingClient entry);
    QCoro::Task<void> printReport();
    // Writes the import template and offers to open it.
    QCoro::Task<void> handleDownloadTemplate();
    // "رفع ملف": picks a workbook and imports it.
    QCoro::Task<void> handleImportExcel();
    // Imports the parties of a workbook: all rows or none, unless a request fails part-way;
    // errors open the error dialog.
    QCoro::Task<void> importFile(QString path);
    // The error dialog of an import; `saved` of `total` rows were saved before a failure.
    void showImportErrors(const QStringList &errors, int saved = 0, int total = 0);

protected:
    PartyRegister(Kind kind, PublishingProvider *business, QWidget *parent);

private:
    QCoro::Task<void> save(QPointer<PartyFormDialog> dialog);
    void showList();

    const Kind m_kind;
    PublishingProvider *m_store;
    RecordTableModel<PublishingClient> m_model;
    QPushButton *m_add = nullptr;
    QPushButton *m_template = nullptr;
    QPushButton *m_import = nullptr;
    QToolButton *m_print = nullptr;
    QPointer<PartyFormDialog> m_form;
};
