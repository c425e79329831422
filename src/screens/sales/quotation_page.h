#pragma once
// Screen "عروض الأسعار" (opened from the side menu): the button "عرض سعر جديد" that opens the
// quotation editor, the filters (days, currency, client), the quotations that pass them with
// their row actions (conversion into a sales invoice with its confirmation and payment
// choice, details, editing, print, PDF, spreadsheet, delete).
#include "models/publishing_quotation_model.h"
#include "screens/documents/document_list_page.h"
#include "tables/record_table_model.h"

#include <QCoroTask>
#include <QSet>
#include <optional>

class QPushButton;
class QSoundEffect;

class QuotationPage : public DocumentListPage
{
    Q_OBJECT
public:
    enum Column { Number, Date, Client, Status, Net, Actions };
    enum Action { Convert, Details, Edit, Print, Pdf, Excel, Delete };

    explicit QuotationPage(PublishingProvider *business, QWidget *parent = nullptr);
    const RecordTableModel<PublishingQuotation> &model() const { return m_model; }

    QPushButton *addButton() const { return m_add; }
    // Opens the editor for a new quotation (the next number from the server) or, with
    // `editQuotation`, for that one. A failure opens nothing and is shown.
    QCoro::Task<void> showNewQuotationDialog(std::optional<PublishingQuotation> editQuotation = std::nullopt);
    void playBeep();

    // "تحويل إلى فاتورة": asks, then offers the payment choices.
    QCoro::Task<void> confirmConvertQuotation(PublishingQuotation quotation);
    // "اختر نوع الفاتورة": the three payment buttons; a choice runs processConversion.
    QCoro::Task<void> showInvoiceTypeDialog(PublishingQuotation quotation);
    // Converts and reports the outcome, success or failure. A conversion of the same
    // quotation already under way is not started again.
    QCoro::Task<void> processConversion(PublishingQuotation quotation, bool isCash,
                                        QString paymentSource = QStringLiteral("bank"));

private:
    void addRowActions();
    void showList();
    QCoro::Task<void> confirmDeleteQuotation(int row);

    RecordTableModel<PublishingQuotation> m_model;
    QPushButton *m_add = nullptr;
    QSoundEffect *m_beep = nullptr;
    QSet<QString> m_converting;
};
