#include "screens/sales/sales_return_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/sales/document_columns.h"
#include "screens/sales/document_details.h"
#include "screens/sales/sales_return_editor.h"
#include "services/pdf/pdf_service.h"
#include "services/xlsx/excel_service.h"
#include "widgets/snack_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {
using Return = PublishingSalesReturn;

QList<RecordColumn<Return>> returnColumns()
{
    return {
        DocumentColumns::numberColumn<Return>(QStringLiteral("رقم المرتجع"), [](const Return &r) { return r.returnNumber; }),
        {.title = QStringLiteral("رقم الفاتورة الأصلي"),
         .display = [](const Return &r) { return DocumentLists::originalNumber(r.originalInvoiceNumber); }},
        DocumentColumns::dayColumn<Return>(),
        {.title = QStringLiteral("العميل"), .display = [](const Return &r) { return DocumentLists::partyText(r.clientName); }},
        {.title = QStringLiteral("الصافي"),
         .display = [](const Return &r) { return DocumentLists::returnNet(r.netTotal, r.currencyName, r.currencyNetTotal); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

QCoro::Task<QByteArray> returnPdf(Return r)
{
    const QList<PublishingReturnItem> lines = r.items;
    co_return co_await PdfService::generatePublishingInvoicePdf(QStringLiteral("العميل"), r, lines, QStringLiteral("مرتجع مبيعات"));
}

QCoro::Task<void> reloadReturns(QPointer<PublishingProvider> store)
{
    try {
        if (store) co_await store->fetchReturns();
    } catch (...) {
    }
}
} // namespace

SalesReturnPage::SalesReturnPage(QWidget *parent)
    : DocumentListPage(QStringLiteral("مرتجع مبيعات"), QStringLiteral("العميل"), false,
                       QStringLiteral("لا توجد مرتجعات مسجلة في هذه الفلاتر"), parent),
      m_model(returnColumns())
{
    setObjectName(QStringLiteral("SalesReturnPage"));
    setModel(&m_model);
    setRowFields([this](int row) {
        const Return &r = m_model.record(row);
        return Fields{r.date, std::nullopt, r.clientName};
    });
    setRowActions(Actions, {
        {.icon = QStringLiteral("eye"), .color = Theme::blue, .toolTip = QStringLiteral("عرض التفاصيل"), .role = ActionRole::Main,
         .run = [this](int row) { DocumentDetails::showSalesReturnDetails(this, m_model.record(row)); }},
        {.icon = QStringLiteral("printer"), .color = Theme::primary, .toolTip = QStringLiteral("طباعة الفاتورة"),
         .run = [this](int row) {
             const Return r = m_model.record(row);
             printRow(row, [r] { return returnPdf(r); }, QStringLiteral("sales_return_%1").arg(r.returnNumber));
         }},
        {.icon = QStringLiteral("file-text"), .color = Theme::error, .toolTip = QStringLiteral("تصدير PDF"),
         .run = [this](int row) {
             const Return r = m_model.record(row);
             shareRow(row, [r] { return returnPdf(r); }, QStringLiteral("sales_return_%1.pdf").arg(r.returnNumber));
         }},
        {.icon = QStringLiteral("file-spreadsheet"), .color = Theme::success, .toolTip = QStringLiteral("تصدير إكسيل"),
         .run = [this](int row) {
             const Return r = m_model.record(row);
             exportRow(row, [r] {
                 return ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), r, QStringLiteral("مرتجع مبيعات"));
             });
         }},
        {.icon = QStringLiteral("trash-2"), .color = Theme::error, .toolTip = QStringLiteral("حذف"), .role = ActionRole::Delete,
         .permission = QString::fromLatin1(Permissions::deleteInvoices), .refusalLabel = QStringLiteral("حذف المرتجعات"),
         .run = [this](int row) { confirmDeleteReturn(row); }},
    });
    connect(printButton(), &QToolButton::clicked, this, [this] {
        const QList<Return> all = store()->salesReturns();
        Bytes make = [all] { return PdfService::generatePublishingSalesReturnsReport(all); };
        printReport(std::move(make), QStringLiteral("sales_returns_report"));
    });
    connect(refreshButton(), &QToolButton::clicked, this, [this] { reloadReturns(store()); });
    connect(store(), &PublishingProvider::salesReturnsChanged, this, &SalesReturnPage::showList);
    connect(MyApp::instance()->userProvider(), &UserProvider::changed, this, &SalesReturnPage::rebuildAddButton);
    rebuildAddButton();
    showList();
}

void SalesReturnPage::showList()
{
    QList<std::optional<QString>> parties;
    for (const Return &r : store()->salesReturns())
        parties.append(r.clientName);
    m_model.setRecords(store()->salesReturns());
    setPartyOptions(DocumentLists::partyOptions(parties));
}

void SalesReturnPage::rebuildAddButton()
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
    m_add = ListScreen::addButton({.text = QStringLiteral("فاتورة مرتجع جديدة"), .icon = QStringLiteral("file-plus-2"),
                                   .run = [this] { showNewReturnDialog(); }});
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setMinimumHeight(50);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QCoro::Task<void> SalesReturnPage::confirmDeleteReturn(int row)
{
    QPointer<PublishingProvider> store(this->store());
    const QString id = m_model.record(row).id;
    Removal remove = [store, id]() -> QCoro::Task<void> {
        if (store) co_await store->deletePublishingReturn(id);
    };
    co_await deleteRow(row, QStringLiteral("عند حذف المرتجع، سيتم خصم الكميات مرة أخرى من المخزن. هل أنت متأكد؟"),
                       std::move(remove));
}

QCoro::Task<void> SalesReturnPage::showNewReturnDialog()
{
    QPointer<SalesReturnPage> self(this);
    PublishingProvider *store = MyApp::instance()->publishingProvider();
    int number = 0;
    try {
        number = co_await store->getNextReturnNumber();
    } catch (const AppException &e) {
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في فتح نموذج المرتجع: ") + e.displayText());
        co_return;
    }
    if (!self)
        co_return;
    auto *editor = new SalesReturnEditor(this, store, number, store->salesInvoices(), Clock::now());
    editor->open();
}
