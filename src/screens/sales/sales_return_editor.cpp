/*
 * Fills in the kit's return editor for sales: the constructor passes the texts, and the overrides
 * supply an invoice's line of text, the store's earlier returns and the call that saves a new one.
 */
#include "screens/sales/sales_return_editor.h"

#include "domain/list_filters.h"
#include "domain/money.h"
#include "utils/record_id.h"

#include "providers/publishing_provider.h"

SalesReturnEditor::SalesReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                                     QList<PublishingSalesInvoice> invoices, QDateTime openedAt)
    : SideReturnEditor(context, store, returnNumber, std::move(invoices), std::move(openedAt),
                       {.objectName = QStringLiteral("SalesReturnEditor"),
                        .title = QStringLiteral("مرتجع مبيعات رقم #"),
                        .invoiceHeading = QStringLiteral("رقم فاتورة المبيعات الأصلية (إجباري)"),
                        .invoicePlaceholder = QStringLiteral("اختر فاتورة المبيعات"),
                        .searchHint = {},
                        .refundLabel = QStringLiteral("طريقة رد المبلغ: "),
                        .creditEntry = QStringLiteral("آجل (يضاف لحساب العميل)"),
                        .boughtHeading = QStringLiteral("المباع"),
                        .failurePrefix = QStringLiteral("خطأ في الحفظ: "),
                        .successText = {}})
{
    // Called here rather than in the base constructor, where virtual calls would not yet reach the
    // overrides of this class.
    build();
}

QString SalesReturnEditor::invoiceText(int index) const
{
    // The index must be a valid position in invoices(). The last two values go in with one arg
    // call, so a party name that contains %3 is left as it is; a missing name reads "نقدي".
    const PublishingSalesInvoice &inv = invoices().at(index);
    // The day carries a left-to-right mark, or right to left it reads day first.
    return QStringLiteral("فاتورة #%1 - %2 (%3)")
        .arg(inv.number)
        .arg(inv.partyName.value_or(QStringLiteral("نقدي")),
             QChar(Money::leftToRightMark) + Filters::dayText(inv.date));
}

QList<PublishingSalesReturn> SalesReturnEditor::earlierReturns() const
{
    // Without a store the answer is an empty list, not a failure.
    PublishingProvider *s = store();
    return s ? s->salesReturns() : QList<PublishingSalesReturn>{};
}

QCoro::Task<void> SalesReturnEditor::addReturn(PublishingProvider *store, const PublishingSalesReturn &r)
{
    auto adding = store->addPublishingReturn(r);
    co_await adding;
}
