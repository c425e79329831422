#include "screens/purchases/purchase_return_editor.h"
#include "utils/record_id.h"

#include "domain/purchase_documents.h"
#include "providers/publishing_provider.h"

#include <QUuid>

namespace {
} // namespace

PurchaseReturnEditor::PurchaseReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                                           QList<PublishingPurchaseInvoice> invoices, QDateTime openedAt)
    : ReturnEditor(context, store, returnNumber, std::move(openedAt),
                   {.objectName = QStringLiteral("PurchaseReturnEditor"),
                    .title = QStringLiteral("مرتجع مشتريات رقم #"),
                    .invoiceHeading = QStringLiteral("اختر فاتورة المشتريات الأصلية"),
                    .invoicePlaceholder = QStringLiteral("اختر فاتورة المشتريات الأصلية"),
                    .searchHint = QStringLiteral("بحث برقم الفاتورة أو اسم المورد..."),
                    .refundLabel = QStringLiteral("مصدر استلام المبلغ: "),
                    .creditEntry = QStringLiteral("آجل (يخصم من حساب المورد)"),
                    .boughtHeading = QStringLiteral("المشترى"),
                    .failurePrefix = QStringLiteral("خطأ أثناء الحفظ: "),
                    .successText = QStringLiteral("تم حفظ المرتجع بنجاح")}),
      m_invoices(std::move(invoices))
{
    build();
}

QString PurchaseReturnEditor::invoiceText(int index) const
{
    return PurchaseDocuments::invoiceChoiceText(m_invoices.at(index));
}

bool PurchaseReturnEditor::invoiceMatches(int index, const QString &search) const
{
    return PurchaseDocuments::invoiceMatches(m_invoices.at(index), search);
}

void PurchaseReturnEditor::chooseDraftInvoice(int index)
{
    m_draft.chooseInvoice(m_invoices.at(index), newRecordId);
}

QList<PublishingPurchaseReturn> PurchaseReturnEditor::earlierReturns() const
{
    PublishingProvider *s = store();
    return s ? s->purchaseReturns() : QList<PublishingPurchaseReturn>{};
}

QCoro::Task<void> PurchaseReturnEditor::post(QString date)
{
    const PublishingPurchaseReturn r = m_draft.build(pendingId(), number(), date);
    QPointer<PublishingProvider> s(store());
    if (!s)
        co_return;
    auto adding = s->addPurchaseReturn(r);
    co_await adding;
}
