/*
 * Fits the shared SideReturnEditor to purchase returns: the constructor supplies the texts, and
 * the overrides tell the base how to label and search invoices, which returns already exist and
 * how a new one is stored.
 */
#include "screens/purchases/purchase_return_editor.h"
#include "utils/record_id.h"

#include "domain/purchase_documents.h"
#include "providers/publishing_provider.h"

PurchaseReturnEditor::PurchaseReturnEditor(QWidget *context, PublishingProvider *store, int returnNumber,
                                           QList<PublishingPurchaseInvoice> invoices, QDateTime openedAt)
    : SideReturnEditor(context, store, returnNumber, std::move(invoices), std::move(openedAt),
                       {.objectName = QStringLiteral("PurchaseReturnEditor"),
                        .title = QStringLiteral("مرتجع مشتريات رقم #"),
                        .invoiceHeading = QStringLiteral("اختر فاتورة المشتريات الأصلية"),
                        .invoicePlaceholder = QStringLiteral("اختر فاتورة المشتريات الأصلية"),
                        .searchHint = QStringLiteral("بحث برقم الفاتورة أو اسم المورد..."),
                        .refundLabel = QStringLiteral("مصدر استلام المبلغ: "),
                        .creditEntry = QStringLiteral("آجل (يخصم من حساب المورد)"),
                        .boughtHeading = QStringLiteral("المشترى"),
                        .failurePrefix = QStringLiteral("خطأ أثناء الحفظ: "),
                        .successText = QStringLiteral("تم حفظ المرتجع بنجاح")})
{
    // Called from this constructor because virtual calls made while the base is being constructed
    // would not reach the overrides below.
    build();
}

QString PurchaseReturnEditor::invoiceText(int index) const
{
    // The index counts in invoices(), as in invoiceMatches, and must lie within that list.
    return PurchaseDocuments::invoiceChoiceText(invoices().at(index));
}

bool PurchaseReturnEditor::invoiceMatches(int index, const QString &search) const
{
    return PurchaseDocuments::invoiceMatches(invoices().at(index), search);
}

QList<PublishingPurchaseReturn> PurchaseReturnEditor::earlierReturns() const
{
    // The store can be null here; the editor then goes on with no earlier returns.
    PublishingProvider *s = store();
    return s ? s->purchaseReturns() : QList<PublishingPurchaseReturn>{};
}

QCoro::Task<void> PurchaseReturnEditor::addReturn(PublishingProvider *store, const PublishingPurchaseReturn &r)
{
    // The return is passed by reference, so the caller must keep it alive until the wait ends;
    // store must not be null.
    auto adding = store->addPurchaseReturn(r);
    co_await adding;
}
