#pragma once
// The editor dialog of a new sales return: the invoice the books come back from, the
// quantity returned per line (never above what remains returnable), the discounts, the
// refund and the totals. Its figures are the SalesReturnDraft of the domain layer.
#include "domain/sales_return_draft.h"
#include "tables/record_table_model.h"
#include "widgets/app_dialog.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>

class LineTableView;
class PublishingProvider;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TotalsPanel;

class SalesReturnEditor : public AppDialog
{
    Q_OBJECT
public:
    SalesReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                      QList<PublishingSalesInvoice> invoices, QDateTime openedAt);

    const SalesReturnDraft &draft() const { return m_draft; }
    // Chooses the offered invoice at `index` (as the chooser does).
    void chooseInvoice(int index);
    // Completes with true when the return was saved and the editor closed.
    QCoro::Task<bool> save();

    QComboBox *invoiceBox() const { return m_invoice; }
    QComboBox *refundBox() const { return m_refund; }
    QDateEdit *dateField() const { return m_date; }
    LineTableView *lineTable() const { return m_table; }
    // The returned-quantity field of a line.
    QLineEdit *quantityField(int row) const;
    QLineEdit *cashDiscountField() const { return m_cash; }
    QLineEdit *percentDiscountField() const { return m_percent; }
    TotalsPanel *totalsPanel() const { return m_totals; }
    QPushButton *saveButton() const { return m_save; }

private:
    void refresh();
    void onQuantityEdited(int row, const QString &text);

    QPointer<PublishingProvider> m_store;
    int m_number;
    QList<PublishingSalesInvoice> m_invoices;
    SalesReturnDraft m_draft;
    bool m_saving = false;

    RecordTableModel<PublishingReturnItem> *m_lines = nullptr;
    QDateEdit *m_date = nullptr;
    QComboBox *m_invoice = nullptr;
    QWidget *m_refundRow = nullptr;
    QComboBox *m_refund = nullptr;
    QWidget *m_body = nullptr;
    LineTableView *m_table = nullptr;
    QLineEdit *m_cash = nullptr;
    QLineEdit *m_percent = nullptr;
    TotalsPanel *m_totals = nullptr;
    QPushButton *m_save = nullptr;
};
