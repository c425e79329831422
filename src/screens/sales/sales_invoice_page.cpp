#include "screens/sales/sales_invoice_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "build_config.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/sales/document_columns.h"
#include "screens/sales/document_details.h"
#include "screens/sales/sales_document_editor.h"
#include "screens/sales/sales_spreadsheet.h"
#include "services/pdf/pdf_service.h"
#include "services/xlsx/excel_service.h"
#include "tables/record_filter_proxy.h"
#include "widgets/snack_bar.h"

#include <QAudioDevice>
#include <QDebug>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QSoundEffect>
#include <QToolButton>
#include <QUrl>

namespace {
using Invoice = PublishingSalesInvoice;

QList<RecordColumn<Invoice>> invoiceColumns()
{
    return {
        DocumentColumns::numberColumn<Invoice>(QStringLiteral("رقم الفاتورة"), [](const Invoice &i) { return i.invoiceNumber; }),
        DocumentColumns::dayColumn<Invoice>(),
        {.title = QStringLiteral("العميل"), .display = [](const Invoice &i) { return DocumentLists::partyText(i.clientName); }},
        {.title = QStringLiteral("عدد الكتب"), .display = [](const Invoice &i) { return QString::number(i.items.size()); }},
        {.title = QStringLiteral("الصافي"),
         .display = [](const Invoice &i) {
             QString text = DocumentLists::invoiceNet(i.netTotal);
             if (const auto line = DocumentLists::invoiceCurrencyLine(i.currencyName, i.currencyNetTotal))
                 text += QLatin1Char('\n') + *line;
             return text;
         },
         .color = [](const Invoice &i) {
             return i.currencyName && !i.currencyName->isEmpty() ? std::optional<Rgb>(rgb(0x19, 0x76, 0xD2)) : std::nullopt;
         }},
        {.title = QStringLiteral("إجراءات")},
    };
}

QCoro::Task<void> reloadSales(QPointer<PublishingProvider> store)
{
    try {
        if (store) co_await store->fetchSales();
    } catch (...) {
        // The store keeps its list; its notice says why.
    }
}
} // namespace

SalesInvoicePage::SalesInvoicePage(QWidget *parent)
    : DocumentListPage(QStringLiteral("فاتورة مبيعات"), QStringLiteral("العميل"), true,
                       QStringLiteral("لا توجد فواتير مبيعات مسجلة في هذه الفلاتر"), parent),
      m_model(invoiceColumns())
{
    setObjectName(QStringLiteral("SalesInvoicePage"));
    setModel(&m_model);
    m_add = ListScreen::addButton({.text = QStringLiteral("فاتورة جديدة"), .icon = QStringLiteral("file-plus-2"),
                                   .permission = QString::fromLatin1(Permissions::editInvoices),
                                   .refusalLabel = QStringLiteral("إضافة فاتورة"), .run = [this] { showNewInvoiceDialog(); }});
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setMinimumHeight(50);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRowFields([this](int row) {
        const Invoice &i = m_model.record(row);
        return Fields{i.date, i.currencyName, i.clientName};
    });
    setRowActions(Actions, {
        {.icon = QStringLiteral("eye"), .color = Theme::blue, .toolTip = QStringLiteral("عرض التفاصيل"), .role = ActionRole::Main,
         .run = [this](int row) { DocumentDetails::showSalesInvoiceDetails(this, m_model.record(row)); }},
        {.icon = QStringLiteral("printer"), .color = Theme::primary, .toolTip = QStringLiteral("طباعة الفاتورة"),
         .run = [this](int row) { DocumentDetails::showPrintChoice(this, m_model.record(row)); }},
        {.icon = QStringLiteral("file-text"), .color = Theme::error, .toolTip = QStringLiteral("تصدير PDF"),
         .run = [this](int row) {
             const Invoice invoice = m_model.record(row);
             shareRow(row, [invoice] { return DocumentDetails::salesInvoicePdf(invoice); },
                      QStringLiteral("invoice_%1.pdf").arg(invoice.invoiceNumber));
         }},
        {.icon = QStringLiteral("file-spreadsheet"), .color = Theme::success, .toolTip = QStringLiteral("تصدير إكسيل"),
         .run = [this](int row) {
             const Invoice invoice = m_model.record(row);
             exportRow(row, [invoice] {
                 return ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), invoice, QStringLiteral("فاتورة مبيعات"));
             });
         }},
        {.icon = QStringLiteral("trash-2"), .color = Theme::error, .toolTip = QStringLiteral("حذف"), .role = ActionRole::Delete,
         .permission = QString::fromLatin1(Permissions::deleteInvoices), .refusalLabel = QStringLiteral("حذف الفواتير"),
         .run = [this](int row) { confirmDeleteInvoice(row); }},
    });
    connect(printButton(), &QToolButton::clicked, this, [this] { printList(); });
    connect(refreshButton(), &QToolButton::clicked, this, [this] { reloadSales(store()); });
    connect(store(), &PublishingProvider::salesInvoicesChanged, this, &SalesInvoicePage::showList);
    connect(store(), &PublishingProvider::clientTransactionsChanged, this, &SalesInvoicePage::showList);
    showList();
    m_beep = new QSoundEffect(this);
    m_beep->setSource(QUrl(QString::fromUtf8(BuildConfig::scanBeepUrl)));
}

void SalesInvoicePage::showList()
{
    const QList<Invoice> &invoices = store()->salesInvoices();
    QList<std::optional<QString>> parties, currencies, movements;
    parties.reserve(invoices.size());
    currencies.reserve(invoices.size());
    for (const Invoice &i : invoices) {
        parties.append(i.clientName);
        currencies.append(i.currencyName);
    }
    for (const PublishingTransaction &t : store()->clientTransactions())
        movements.append(t.currencyName);
    m_model.setRecords(invoices);
    setPartyOptions(DocumentLists::partyOptions(parties));
    setCurrencyOptions(DocumentLists::currencyOptions(currencies, movements));
}

QList<PublishingSalesInvoice> SalesInvoicePage::filteredInvoices() const
{
    QList<Invoice> out;
    for (const Invoice &i : store()->salesInvoices())
        if (filter().passes(i.date, i.currencyName, i.clientName)) out.append(i);
    return out;
}

QCoro::Task<void> SalesInvoicePage::confirmDeleteInvoice(int row)
{
    const Invoice invoice = m_model.record(row);
    QPointer<PublishingProvider> store(this->store());
    const QString id = invoice.id;
    Removal remove = [store, id]() -> QCoro::Task<void> {
        if (store) co_await store->deletePublishingInvoice(id);
    };
    co_await deleteRow(row,
                       QStringLiteral("هل أنت متأكد من حذف فاتورة رقم #") + QString::number(invoice.invoiceNumber)
                           + QStringLiteral("؟\nسيتم استعادة الكميات للمخزن."),
                       std::move(remove));
}

QCoro::Task<void> SalesInvoicePage::printList()
{
    const QList<Invoice> invoices = filteredInvoices();
    const std::optional<QString> currency =
        filter().currency == DocumentLists::allText() ? std::nullopt : std::optional<QString>(filter().currency);
    Bytes make = [invoices, currency] { return PdfService::generatePublishingSalesReport(currency, invoices); };
    co_await printReport(std::move(make), QStringLiteral("sales_report"));
}

void SalesInvoicePage::playBeep()
{
    // Without an audio output the clip is not started at all.
    if (QMediaDevices::audioOutputs().isEmpty() || m_beep->status() == QSoundEffect::Error) {
        if (m_beep->status() == QSoundEffect::Error)
            qDebug() << "Error playing beep:" << m_beep->source().toString();
        return;
    }
    m_beep->play();
}

QCoro::Task<void> SalesInvoicePage::showNewInvoiceDialog()
{
    QPointer<SalesInvoicePage> self(this);
    PublishingProvider *store = MyApp::instance()->publishingProvider();
    SalesDocumentEditor::Setup setup;
    setup.kind = SalesDocumentEditor::Kind::SalesInvoice;
    setup.books = store->books();
    setup.categories = store->categories();
    setup.clients = store->clients();
    try {
        setup.number = co_await store->getNextInvoiceNumber();
    } catch (const AppException &e) {
        if (self)
            SnackBar::error(this, QStringLiteral("خطأ في فتح نموذج الفاتورة: ") + e.displayText());
        co_return;
    }
    if (!self)
        co_return;
    setup.openedAt = Clock::now();
    setup.beep = [self] {
        if (self)
            self->playBeep();
    };
    setup.readRows = SalesSpreadsheet::rowsReader();
    setup.writeTemplate = SalesSpreadsheet::templateWriter();
    auto *editor = new SalesDocumentEditor(this, store, std::move(setup));
    editor->open();
    editor->barcodeField()->setFocus();
}
