#include "screens/purchases/purchase_invoice_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/permission_catalogue.h"
#include "providers/publishing_provider.h"
#include "screens/purchases/purchase_editors.h"
#include "screens/sales/document_columns.h"
#include "screens/sales/document_details.h"
#include "services/pdf/pdf_service.h"
#include "services/xlsx/excel_service.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {
using Invoice = PublishingPurchaseInvoice;

QList<RecordColumn<Invoice>> invoiceColumns()
{
    return {
        DocumentColumns::numberColumn<Invoice>(QStringLiteral("رقم الفاتورة"), [](const Invoice &i) { return i.invoiceNumber; }),
        DocumentColumns::dayColumn<Invoice>(),
        {.title = QStringLiteral("المورد"), .display = [](const Invoice &i) { return DocumentLists::partyText(i.supplierName); }},
        {.title = QStringLiteral("عدد الكتب"), .display = [](const Invoice &i) { return QString::number(i.items.size()); }},
        {.title = QStringLiteral("الصافي"), .display = [](const Invoice &i) { return DocumentLists::invoiceNet(i.netTotal); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

QCoro::Task<QByteArray> invoicePdf(Invoice invoice)
{
    const QList<PublishingPurchaseItem> lines = invoice.items;
    co_return co_await PdfService::generatePublishingInvoicePdf(QStringLiteral("المورد"), invoice, lines,
                                                                 QStringLiteral("فاتورة مشتريات"));
}

QCoro::Task<void> reloadPurchases(QPointer<PublishingProvider> store)
{
    try {
        if (store) co_await store->fetchPurchaseInvoices();
    } catch (...) {
    }
}
} // namespace

PurchaseInvoicePage::PurchaseInvoicePage(QWidget *parent)
    : DocumentListPage(QStringLiteral("فاتورة مشتريات"), QStringLiteral("المورد"), false,
                       QStringLiteral("لا توجد فواتير مشتريات مسجلة في هذه الفلاتر"), parent),
      m_model(invoiceColumns())
{
    setObjectName(QStringLiteral("PurchaseInvoicePage"));
    setModel(&m_model);
    m_add = ListScreen::addButton({.text = QStringLiteral("فاتورة مشتريات جديدة"), .icon = QStringLiteral("file-plus-2"),
                                   .run = [this] { PurchaseEditors::showNewInvoiceDialog(this); }});
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setMinimumHeight(50);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRowFields([this](int row) {
        const Invoice &i = m_model.record(row);
        return Fields{i.date, std::nullopt, i.supplierName};
    });
    setRowActions(Actions, {
        {.icon = QStringLiteral("eye"), .color = Theme::blue, .toolTip = QStringLiteral("عرض التفاصيل"), .role = ActionRole::Main,
         .run = [this](int row) { DocumentDetails::showPurchaseInvoiceDetails(this, m_model.record(row)); }},
        {.icon = QStringLiteral("printer"), .color = Theme::primary, .toolTip = QStringLiteral("طباعة الفاتورة"),
         .run = [this](int row) {
             const Invoice i = m_model.record(row);
             printRow(row, [i] { return invoicePdf(i); }, QStringLiteral("purchase_invoice_%1").arg(i.invoiceNumber));
         }},
        {.icon = QStringLiteral("file-text"), .color = Theme::error, .toolTip = QStringLiteral("تصدير PDF"),
         .run = [this](int row) {
             const Invoice i = m_model.record(row);
             shareRow(row, [i] { return invoicePdf(i); }, QStringLiteral("invoice_%1.pdf").arg(i.invoiceNumber));
         }},
        {.icon = QStringLiteral("file-spreadsheet"), .color = Theme::success, .toolTip = QStringLiteral("تصدير إكسيل"),
         .run = [this](int row) {
             const Invoice i = m_model.record(row);
             exportRow(row, [i] {
                 return ExcelService::exportSingleInvoiceToExcel(QStringLiteral("اسم المورد"), i, QStringLiteral("فاتورة مشتريات"));
             });
         }},
        {.icon = QStringLiteral("trash-2"), .color = Theme::error, .toolTip = QStringLiteral("حذف"), .role = ActionRole::Delete,
         .permission = QString::fromLatin1(Permissions::deleteInvoices), .refusalLabel = QStringLiteral("حذف فواتير المشتريات"),
         .run = [this](int row) { confirmDeleteInvoice(row); }},
    });
    connect(printButton(), &QToolButton::clicked, this, [this] {
        const QList<Invoice> all = store()->purchaseInvoices();
        Bytes make = [all] { return PdfService::generatePublishingPurchaseReport(all); };
        printReport(std::move(make), QStringLiteral("purchase_report"));
    });
    connect(refreshButton(), &QToolButton::clicked, this, [this] { reloadPurchases(store()); });
    connect(store(), &PublishingProvider::purchaseInvoicesChanged, this, &PurchaseInvoicePage::showList);
    showList();
}

void PurchaseInvoicePage::showList()
{
    QList<std::optional<QString>> parties;
    for (const Invoice &i : store()->purchaseInvoices())
        parties.append(i.supplierName);
    m_model.setRecords(store()->purchaseInvoices());
    setPartyOptions(DocumentLists::partyOptions(parties));
}

QCoro::Task<void> PurchaseInvoicePage::confirmDeleteInvoice(int row)
{
    const Invoice invoice = m_model.record(row);
    QPointer<PublishingProvider> store(this->store());
    const QString id = invoice.id;
    Removal remove = [store, id]() -> QCoro::Task<void> {
        if (store) co_await store->deletePurchaseInvoice(id);
    };
    co_await deleteRow(row,
                       QStringLiteral("هل أنت متأكد من حذف فاتورة مشتريات رقم #") + QString::number(invoice.invoiceNumber)
                           + QStringLiteral("؟\nسيتم خصم الكميات من المخزن."),
                       std::move(remove));
}
