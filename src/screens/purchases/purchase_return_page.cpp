#include "screens/purchases/purchase_return_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/permission_catalogue.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/purchases/purchase_editors.h"
#include "screens/sales/document_columns.h"
#include "screens/sales/document_details.h"
#include "services/pdf/pdf_service.h"
#include "services/xlsx/excel_service.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {
using Return = PublishingPurchaseReturn;

QList<RecordColumn<Return>> returnColumns()
{
    return {
        DocumentColumns::numberColumn<Return>(QStringLiteral("رقم المرتجع"), [](const Return &r) { return r.returnNumber; }),
        {.title = QStringLiteral("رقم الفاتورة الأصلي"),
         .display = [](const Return &r) { return DocumentLists::originalNumber(r.originalInvoiceNumber); }},
        DocumentColumns::dayColumn<Return>(),
        {.title = QStringLiteral("المورد"), .display = [](const Return &r) { return DocumentLists::partyText(r.supplierName); }},
        {.title = QStringLiteral("الصافي"),
         .display = [](const Return &r) { return DocumentLists::returnNet(r.netTotal, r.currencyName, r.currencyNetTotal); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

QCoro::Task<QByteArray> returnPdf(Return r)
{
    const QList<PublishingPurchaseReturnItem> lines = r.items;
    co_return co_await PdfService::generatePublishingInvoicePdf(QStringLiteral("المورد"), r, lines, QStringLiteral("مرتجع مشتريات"));
}

QCoro::Task<void> reloadReturns(QPointer<PublishingProvider> store)
{
    try {
        if (store) co_await store->fetchPurchaseReturns();
    } catch (...) {
    }
}
} // namespace

PurchaseReturnPage::PurchaseReturnPage(QWidget *parent)
    : DocumentListPage(QStringLiteral("مرتجع مشتريات"), QStringLiteral("المورد"), false,
                       QStringLiteral("لا توجد مرتجعات مشتريات مسجلة في هذه الفلاتر"), parent),
      m_model(returnColumns())
{
    setObjectName(QStringLiteral("PurchaseReturnPage"));
    setModel(&m_model);
    setRowFields([this](int row) {
        const Return &r = m_model.record(row);
        return Fields{r.date, std::nullopt, r.supplierName};
    });
    setRowActions(Actions, {
        {.icon = QStringLiteral("eye"), .color = Theme::blue, .toolTip = QStringLiteral("عرض التفاصيل"), .role = ActionRole::Main,
         .run = [this](int row) { DocumentDetails::showPurchaseReturnDetails(this, m_model.record(row)); }},
        {.icon = QStringLiteral("printer"), .color = Theme::primary, .toolTip = QStringLiteral("طباعة الفاتورة"),
         .run = [this](int row) {
             const Return r = m_model.record(row);
             printRow(row, [r] { return returnPdf(r); }, QStringLiteral("purchase_return_%1").arg(r.returnNumber));
         }},
        {.icon = QStringLiteral("file-text"), .color = Theme::error, .toolTip = QStringLiteral("تصدير PDF"),
         .run = [this](int row) {
             const Return r = m_model.record(row);
             shareRow(row, [r] { return returnPdf(r); }, QStringLiteral("purchase_return_%1.pdf").arg(r.returnNumber));
         }},
        {.icon = QStringLiteral("file-spreadsheet"), .color = Theme::success, .toolTip = QStringLiteral("تصدير إكسيل"),
         .run = [this](int row) {
             const Return r = m_model.record(row);
             exportRow(row, [r] {
                 return ExcelService::exportSingleInvoiceToExcel(QStringLiteral("المورد"), r, QStringLiteral("مرتجع مشتريات"));
             });
         }},
        {.icon = QStringLiteral("trash-2"), .color = Theme::error, .toolTip = QStringLiteral("حذف"), .role = ActionRole::Delete,
         .permission = QString::fromLatin1(Permissions::deleteInvoices), .refusalLabel = QStringLiteral("حذف مرتجع المشتريات"),
         .run = [this](int row) { confirmDeleteReturn(row); }},
    });
    connect(printButton(), &QToolButton::clicked, this, [this] {
        const QList<Return> all = store()->purchaseReturns();
        Bytes make = [all] { return PdfService::generatePublishingPurchaseReturnsReport(all); };
        printReport(std::move(make), QStringLiteral("purchase_returns_report"));
    });
    connect(refreshButton(), &QToolButton::clicked, this, [this] { reloadReturns(store()); });
    connect(store(), &PublishingProvider::purchaseReturnsChanged, this, &PurchaseReturnPage::showList);
    connect(MyApp::instance()->userProvider(), &UserProvider::changed, this, &PurchaseReturnPage::rebuildAddButton);
    rebuildAddButton();
    showList();
}

void PurchaseReturnPage::showList()
{
    QList<std::optional<QString>> parties;
    for (const Return &r : store()->purchaseReturns())
        parties.append(r.supplierName);
    m_model.setRecords(store()->purchaseReturns());
    setPartyOptions(DocumentLists::partyOptions(parties));
}

void PurchaseReturnPage::rebuildAddButton()
{
    const bool allowed = MyApp::instance()->userProvider()->hasPermission(QString::fromLatin1(Permissions::editInvoices));
    if (allowed == (m_add != nullptr))
        return;
    if (!allowed) {
        delete m_add;
        m_add = nullptr;
        buttonRow()->hide();
        return;
    }
    m_add = ListScreen::addButton({.text = QStringLiteral("فاتورة مرتجع مشتريات جديدة"), .icon = QStringLiteral("file-plus-2"),
                                   .run = [this] { PurchaseEditors::showNewReturnDialog(this); }});
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setMinimumHeight(50);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QCoro::Task<void> PurchaseReturnPage::confirmDeleteReturn(int row)
{
    QPointer<PublishingProvider> store(this->store());
    const QString id = m_model.record(row).id;
    Removal remove = [store, id]() -> QCoro::Task<void> {
        if (store) co_await store->deletePurchaseReturn(id);
    };
    co_await deleteRow(row, QStringLiteral("عند حذف المرتجع، سيتم إعادة الكميات إلى المخزن. هل أنت متأكد؟"),
                       std::move(remove), QStringLiteral("تم حذف المرتجع بنجاح"));
}
