#pragma once
// Screen "عروض الأسعار" (opened from the side menu): the button "عرض سعر جديد" that opens the
// quotation editor, and the conversion of a quotation into a sales invoice (confirmation,
// payment choice, conversion). The list of quotations comes with the list screens.
#include "models/publishing_quotation_model.h"
#include "widgets/screen_frame.h"

#include <QCoroTask>
#include <QSet>
#include <optional>

class QPushButton;
class QSoundEffect;

class QuotationPage : public ScreenFrame
{
    Q_OBJECT
public:
    explicit QuotationPage(QWidget *parent = nullptr);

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
    bool isConverting(const QString &quotationId) const { return m_converting.contains(quotationId); }

private:
    QPushButton *m_add = nullptr;
    QSoundEffect *m_beep = nullptr;
    QSet<QString> m_converting;
};
