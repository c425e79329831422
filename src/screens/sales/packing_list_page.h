#pragma once
// Screen "كشوف التعبئة" (opened from the side menu): the packing lists of the store filtered by
// days and account, the editor of a new list, and for each list its details, print, PDF,
// spreadsheet and delete.
#include "models/packing_list_model.h"
#include "screens/documents/document_list_page.h"
#include "tables/record_table_model.h"

class QPushButton;

class PackingListPage : public DocumentListPage
{
    Q_OBJECT
public:
    enum Column { Number, Date, Kind, Invoice, Account, Actions };
    enum Action { Details, Print, Pdf, Excel, Delete };

    explicit PackingListPage(PublishingProvider *business, QWidget *parent = nullptr);

    QPushButton *addButton() const { return m_add; }
    const RecordTableModel<PackingList> &model() const { return m_model; }
    // Asks for the next packing number and opens the editor; a failure is shown.
    QCoro::Task<void> showPackingDialog();

private:
    void showList();
    void showPackingDetails(const PackingList &list);
    QCoro::Task<void> confirmDelete(int row);

    RecordTableModel<PackingList> m_model;
    QPushButton *m_add = nullptr;
};
