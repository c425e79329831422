#pragma once
// Screen "فواتير الجمهور" (opened from the side menu): the sales to walk-in buyers, the rows of
// its register's store (read when the screen opens), filtered by days and a search, with the
// details, the print choice and the PDF of each sale (fetched in full from the server).
#include "domain/document_lists.h"
#include "models/publishing_invoice_model.h"
#include "providers/public_sales_store.h"
#include "tables/record_table_model.h"
#include "widgets/kit/list_screen.h"

#include <QCoroTask>

class QLineEdit;

class PublicSalesInvoicesPage : public ListScreen
{
    Q_OBJECT
public:
    using Row = PublicSale;
    enum Column { Number, Date, Client, Buyer, Phone, Total, Actions };
    enum Action { Details, Print, Pdf };

    explicit PublicSalesInvoicesPage(QWidget *parent = nullptr);

    QCoro::Task<void> loadData();
    const RecordTableModel<Row> &model() const { return m_model; }
    const DocumentLists::RegisterFilter &filter() const { return m_filter; }
    void setDays(const std::optional<QDate> &from, const std::optional<QDate> &to);

    // The sale with its lines, fetched afresh; none when it is gone or cannot be loaded.
    static QCoro::Task<std::optional<PublishingSalesInvoice>> fetchFullInvoice(QString id);

private:
    void readBar();
    QCoro::Task<void> showDetails(Row row);
    QCoro::Task<void> showPrintChoice(int sourceRow, Row row);
    QCoro::Task<void> exportPdf(int sourceRow, Row row);

    PublicSalesStore *m_store;
    RecordTableModel<Row> m_model;
    DocumentLists::RegisterFilter m_filter;
};
