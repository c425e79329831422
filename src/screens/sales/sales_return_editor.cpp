#include "screens/sales/sales_return_editor.h"
#include "utils/record_id.h"

#include "providers/publishing_provider.h"

#include <QUuid>

namespace {
} // namespace

SalesReturnEditor::SalesReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                                     QList<PublishingSalesInvoice> invoices, QDateTime openedAt)
    : ReturnEditor(context, store, returnNumber, std::move(openedAt),
                   {.objectName = QStringLiteral("SalesReturnEditor"),
                    .title = QStringLiteral("مرتجع مبيعات رقم #"),
                    .invoiceHeading = QStringLiteral("رقم فاتورة المبيعات الأصلية (إجباري)"),
                    .invoicePlaceholder = QStringLiteral("اختر فاتورة المبيعات"),
                    .searchHint = {},
                    .refundLabel = QStringLiteral("طريقة رد المبلغ: "),
                    .creditEntry = QStringLiteral("آجل (يضاف لحساب العميل)"),
                    .boughtHeading = QStringLiteral("المباع"),
                    .failurePrefix = QStringLiteral("خطأ في الحفظ: "),
                    .successText = {}}),
      m_invoices(std::move(invoices))
{
    build();
}

QString SalesReturnEditor::invoiceText(int index) const
{
    const PublishingSalesInvoice &inv = m_invoices.at(index);
    return QStringLiteral("فاتورة #%1 - %2 (%3)")
        .arg(inv.invoiceNumber)
        .arg(inv.clientName.value_or(QStringLiteral("نقدي")), inv.date.section(QLatin1Char(' '), 0, 0));
}

void SalesReturnEditor::chooseDraftInvoice(int index)
{
    m_draft.chooseInvoice(m_invoices.at(index), newRecordId);
}

QList<PublishingSalesReturn> SalesReturnEditor::earlierReturns() const
{
    PublishingProvider *s = store();
    return s ? s->salesReturns() : QList<PublishingSalesReturn>{};
}

QCoro::Task<void> SalesReturnEditor::post(QString date)
{
    const PublishingSalesReturn r = m_draft.build(pendingId(), number(), date);
    QPointer<PublishingProvider> s(store());
    if (!s)
        co_return;
    auto adding = s->addPublishingReturn(r);
    co_await adding;
}
