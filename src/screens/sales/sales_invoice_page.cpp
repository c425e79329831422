/*
 * Describes sales invoices to the shared document page as one DocumentKind value: the provider
 * methods that list, reload and delete them, the columns, the texts and the callbacks for print,
 * PDF and report. The constructor hands that value to DocumentKindPage; the page itself adds the
 * scan beep and the opening of a new invoice. Opening takes the store's lists first, then waits
 * for the next invoice number, and only then builds the editor, which calls back into the page for
 * the beep.
 */
#include "screens/sales/sales_invoice_page.h"

#include "build_config.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/documents/document_columns.h"
#include "screens/documents/document_details.h"
#include "screens/sales/sales_invoice_editor.h"
#include "screens/sales/sales_spreadsheet.h"
#include "services/reports/list_reports.h"
#include "services/xlsx/excel_service.h"
#include "tables/record_filter_proxy.h"
#include "widgets/kit/action_runner.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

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

// The page is still under construction when this runs, so its pointer is only stored in the add
// callback and not used here. That callback drops the returned task: a QCoro coroutine starts when
// called and runs on without its task object.
DocumentKind<Invoice> salesInvoices(SalesInvoicePage *page)
{
    return {
        .objectName = QStringLiteral("SalesInvoicePage"),
        .title = QStringLiteral("فاتورة مبيعات"),
        .partyLabel = QStringLiteral("العميل"),
        .emptyText = QStringLiteral("لا توجد فواتير مبيعات مسجلة في هذه الفلاتر"),
        .list = &PublishingProvider::salesInvoices,
        .changed = &PublishingProvider::salesInvoicesChanged,
        .reload = &PublishingProvider::fetchSales,
        .remove = &PublishingProvider::deletePublishingInvoice,
        .currency = &Invoice::currencyName,
        .movementCurrencies = true,
        .columns =
            {
                DocumentColumns::numberColumn<Invoice>(QStringLiteral("رقم الفاتورة"),
                                                       [](const Invoice &i) { return i.number; }),
                DocumentColumns::dayColumn<Invoice>(),
                {.title = QStringLiteral("العميل"),
                 .display = [](const Invoice &i) { return DocumentLists::partyText(i.partyName); }},
                {.title = QStringLiteral("عدد الكتب"),
                 .display = [](const Invoice &i) { return QString::number(i.items.size()); }},
                {.title = QStringLiteral("الصافي"),
                 .display =
                     [](const Invoice &i) {
                         // The cell has one line or two: the net total, and below it the currency
                         // line when invoiceCurrencyLine returns one.
                         QString text = DocumentLists::invoiceNet(i.netTotal);
                         if (const auto line = DocumentLists::invoiceCurrencyLine(i.currencyName, i.currencyNetTotal))
                             text += QLatin1Char('\n') + *line;
                         return text;
                     },
                 .secondLine =
                     [](const Invoice &i) {
                         // The colour depends on the currency name alone; a missing or empty name
                         // gives none.
                         return i.currencyName && !i.currencyName->isEmpty() ? std::optional<Rgb>(Palette::info)
                                                                             : std::nullopt;
                     }},
                {.title = QStringLiteral("إجراءات")},
            },
        .addText = QStringLiteral("فاتورة جديدة"),
        .addPermission = QString::fromLatin1(Permissions::editInvoices),
        .addRefusal = QStringLiteral("إضافة فاتورة"),
        .add = [page] { page->showNewInvoiceDialog(); },
        .documentTitle = QStringLiteral("فاتورة مبيعات"),
        .excelParty = QStringLiteral("العميل"),
        .printJob = QStringLiteral("invoice_"),
        .pdfFile = QStringLiteral("invoice_"),
        .details = [](QWidget *context, const Invoice &i) { DocumentDetails::showSalesInvoiceDetails(context, i); },
        .print = [](QWidget *context, const Invoice &i) { DocumentDetails::showPrintChoice(context, i); },
        .pdf = [](Invoice i) { return DocumentDetails::salesInvoicePdf(i); },
        .deleteRefusal = QStringLiteral("حذف الفواتير"),
        .deleteQuestion =
            [](const Invoice &i) {
                return QStringLiteral("هل أنت متأكد من حذف فاتورة رقم #") + QString::number(i.number)
                       + QStringLiteral("؟\nسيتم استعادة الكميات للمخزن.");
            },
        .reportJob = QStringLiteral("sales_report"),
        .reportFiltered = true,
        // The report names the chosen currency; "الكل" names none.
        .report =
            [](QList<Invoice> shown, DocumentLists::Filter filter) {
                const std::optional<QString> currency = filter.currency == DocumentLists::allText()
                                                            ? std::nullopt
                                                            : std::optional<QString>(filter.currency);
                return ListReports::generatePublishingSalesReport(currency, shown);
            },
    };
}
} // namespace

SalesInvoicePage::SalesInvoicePage(PublishingProvider *business, QWidget *parent)
    : DocumentKindPage(salesInvoices(this), business, nullptr, parent)
{
    // The page is the parent, so the effect is deleted with it. The source is set here so that the
    // clip can load before the first scan asks for it.
    m_beep = new QSoundEffect(this);
    m_beep->setSource(QUrl(QString::fromUtf8(BuildConfig::scanBeepUrl)));
}

void SalesInvoicePage::playBeep()
{
    // Without an audio output the clip is not started at all.
    if (QMediaDevices::audioOutputs().isEmpty() || m_beep->status() == QSoundEffect::Error) {
        // A failed clip is logged at each attempt; a machine with no audio output leaves quietly
        // unless the clip has failed as well.
        if (m_beep->status() == QSoundEffect::Error) qDebug() << "Error playing beep:" << m_beep->source().toString();
        return;
    }
    m_beep->play();
}

QCoro::Task<void> SalesInvoicePage::showNewInvoiceDialog()
{
    // The beep callback may be called after the page has gone; through this guarded pointer it
    // then does nothing.
    QPointer<SalesInvoicePage> self(this);
    PublishingProvider *store = this->store();
    SalesDocumentEditor::Setup setup;
    setup.books = store->books();
    setup.categories = store->categories();
    setup.clients = store->clients();
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في فتح نموذج الفاتورة: ")};
    // The work fills setup in by reference. setup lives in this coroutine's frame, which stays
    // alive while the run below is awaited, so the number is in place when the editor is built.
    ActionRunner::Work work = [store, &setup]() -> QCoro::Task<std::optional<QString>> {
        setup.number = co_await store->getNextInvoiceNumber();
        co_return std::nullopt;
    };
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    // Read after the wait, so the time is that of the editor's opening and not of the button
    // press.
    setup.openedAt = Clock::now();
    setup.beep = [self] {
        if (self) self->playBeep();
    };
    // The reader and the writer are fetched at each opening, so a replacement made through
    // SalesSpreadsheet::override counts from the next editor on.
    setup.readRows = SalesSpreadsheet::rowsReader();
    setup.writeTemplate = SalesSpreadsheet::templateWriter();
    auto *editor = new SalesInvoiceEditor(this, store, setup);
    editor->open();
    editor->barcodeField()->setFocus();
}
