/*
 * Fits the shared sales form to price quotations. The constructor hands the base its wording,
 * copies a stored quotation into m_state and then builds the widgets, which take their first texts
 * from that state. After that the base drives the form and comes back here for the client rule,
 * the merging of imported lines and the save. The save turns the state and a header into one
 * quotation and gives it to the store as an addition or an update.
 */
#include "screens/sales/quotation_editor.h"

#include "domain/money.h"
#include "domain/sales_documents.h"
#include "providers/publishing_provider.h"
#include "utils/record_id.h"

#include <QDateEdit>

// build() is called from this body because it asks takesPayment(), and a virtual call made while
// the base is being constructed would not reach this class's override.
QuotationEditor::QuotationEditor(QWidget *context, PublishingProvider *store, const Setup &setup)
    : SalesDocumentEditor(context, store, Kind::Quotation, setup,
                          {.objectName = QStringLiteral("QuotationEditor"),
                           .heading = QStringLiteral("عرض سعر رقم #%1"),
                           .dateLabel = QStringLiteral("التاريخ"),
                           .clientLabel = QStringLiteral("العميل"),
                           .currencyBox = QStringLiteral("إصدار عرض السعر بعملة أجنبية"),
                           .matchesLabel = QStringLiteral("اختر الكتاب"),
                           .linesHeading = QStringLiteral("قائمة محتويات عرض السعر"),
                           .cashDiscountLabel = QStringLiteral("خصم نقدي"),
                           .percentDiscountLabel = QStringLiteral("نسبة خصم %"),
                           .saveText = setup.editQuotation ? QStringLiteral("تحديث عرض السعر")
                                                           : QStringLiteral("حفظ عرض السعر"),
                           .cancelText = QStringLiteral("إلغاء"),
                           .failurePrefix = QStringLiteral("خطأ أثناء الحفظ: ")})
{
    // This has to come before build(): the discount and currency fields are created with the texts
    // held in m_state, and nothing copies later changes of the state back into them.
    if (m_edit) {
        m_state.setLines(SalesDocuments::quotationLines(*m_edit));
        m_state.cashDiscountText = Money::shortest(m_edit->cashDiscount);
        m_state.percentDiscountText = Money::shortest(m_edit->percentageDiscount);
        m_state.currencyOn = m_edit->currencyName.has_value();
        m_state.currencyName = m_edit->currencyName.value_or(QString());
        // A factor that was not stored becomes 1, which leaves a price as it is: 100 × 1 ÷ 1 =
        // 100.
        m_state.multiplyText = m_edit->multiplyBy ? Money::shortest(*m_edit->multiplyBy) : QStringLiteral("1");
        m_state.divideText = m_edit->divideBy ? Money::shortest(*m_edit->divideBy) : QStringLiteral("1");
    }
    build(setup);
}

// A returned text is the rule that is broken, and nullopt means the client choice is accepted.
// brokenRule() asks this before it looks at the amounts.
std::optional<QString> QuotationEditor::partyRule(bool hasClient) const
{
    return EditorTexts::quotationPartyRule(hasClient);
}

void QuotationEditor::addImported(const QList<PublishingSaleItem> &items)
{
    // The result replaces the whole list of lines, so it has to contain the lines already entered
    // as well as the imported ones.
    m_state.setLines(SalesDocuments::quotationLinesAfterImport(m_state.lines(), items, newRecordId));
}

QCoro::Task<bool> QuotationEditor::send(QPointer<PublishingProvider> store)
{
    if (!store) co_return false;
    SalesDocuments::QuotationHeader header;
    header.document =
        documentHeader(m_edit ? m_edit->id : pending().id(), m_date->date().toString(QStringLiteral("yyyy-MM-dd")));
    // An edit keeps the mark it was loaded with, while a new quotation starts at 0, the value for
    // which the list page offers conversion.
    header.isConverted = m_edit ? m_edit->isConverted : 0;
    pending().begin();
    const PublishingQuotation q =
        SalesDocuments::quotation(m_state, header, m_edit ? SalesDocuments::IdMaker{} : pending().lineIds());
    auto sending = m_edit ? store->updatePublishingQuotation(q) : store->addPublishingQuotation(q);
    // A failure in the store is thrown out of this wait, so true is returned only after the call
    // has completed.
    co_await sending;
    co_return true;
}
