/*
 * Lists the quotations held by the store and runs the work started from a row or from the add
 * button. The store is the single source of the rows: the refresh button asks it to fetch, and its
 * quotationsChanged signal rebuilds the table and the filter choices. Opening the editor first
 * settles the document number, from the server or from the edited quotation. Conversion passes
 * through three steps, a confirmation, a payment choice and the call to the store, and
 * m_converting keeps the same quotation from being converted twice at once.
 */
#include "screens/sales/quotation_page.h"
#include "domain/list_filters.h"
#include "services/error_text.h"

#include "build_config.h"
#include "domain/clock.h"
#include "domain/permission_catalogue.h"
#include "domain/sales_documents.h"
#include "models/app_exception.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/documents/document_details.h"
#include "screens/sales/quotation_editor.h"
#include "screens/sales/sales_spreadsheet.h"
#include "services/reports/document_pdfs.h"
#include "services/xlsx/excel_service.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QAudioDevice>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPointer>
#include <QPushButton>
#include <QSoundEffect>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {}

namespace {
using Quotation = PublishingQuotation;

// The columns follow the order of QuotationPage::Column, because the row actions are placed by
// Column::Actions; a column added here needs its place in the enum too. The number has its own
// sort key since it is shown as text, and as text "#10" would come before "#9".
QList<RecordColumn<Quotation>> quotationColumns()
{
    return {
        {.title = QStringLiteral("رقم العرض"),
         .display = [](const Quotation &q) { return QStringLiteral("#") + QString::number(q.number); },
         .sortKey = [](const Quotation &q) { return QVariant(q.number); }},
        {.title = QStringLiteral("التاريخ"), .display = [](const Quotation &q) { return Filters::dayText(q.date); }},
        {.title = QStringLiteral("العميل"),
         .display = [](const Quotation &q) { return DocumentLists::partyText(q.partyName); }},
        {.title = QStringLiteral("الحالة"),
         .display =
             [](const Quotation &q) {
                 // Exactly 1 counts as converted, here and in the two colours below. A mark such
                 // as 2 would read as an open quotation, yet its row would offer no conversion,
                 // which asks for exactly 0.
                 return q.isConverted == 1 ? QStringLiteral("تحول لفاتورة") : QStringLiteral("عرض سعر");
             },
         .color =
             [](const Quotation &q) {
                 return std::optional<Rgb>(q.isConverted == 1 ? Palette::successDark : Palette::darkBlue);
             },
         .chip =
             [](const Quotation &q) {
                 return std::optional<Rgb>(q.isConverted == 1 ? Palette::green100 : Palette::blue100);
             }},
        {.title = QStringLiteral("الصافي"),
         .display =
             [](const Quotation &q) {
                 // A missing or empty currency name means the quotation is in pounds and shows
                 // netTotal. With a name, the amount comes from currencyNetTotal, and a missing
                 // amount shows as 0 followed by that name, not as the pound total under a foreign
                 // name.
                 if (!q.currencyName || q.currencyName->isEmpty())
                     return DocumentLists::wholeAmount(q.netTotal) + QStringLiteral(" ج.م");
                 return DocumentLists::wholeAmount(q.currencyNetTotal.value_or(0)) + QLatin1Char(' ') + *q.currencyName;
             }},
        {.title = QStringLiteral("إجراءات")},
    };
}

// The quotation is taken by value so that the coroutine's frame holds its own copy while the PDF
// is generated, whatever happens to the model's rows in the meantime.
QCoro::Task<QByteArray> quotationPdf(Quotation q)
{
    const QList<PublishingQuotationItem> lines = q.items;
    co_return co_await DocumentPdfs::generatePublishingInvoicePdf(QStringLiteral("اسم العميل"), q, lines,
                                                                  QStringLiteral("عرض سعر"));
}

} // namespace

// The model is attached before the row fields and actions that read from it, and the first
// showList() comes once these are in place.
QuotationPage::QuotationPage(PublishingProvider *business, QWidget *parent)
    : DocumentListPage(QStringLiteral("عروض الأسعار"), QStringLiteral("العميل"), true,
                       QStringLiteral("لا توجد عروض أسعار مسجلة في هذه الفلاتر"), business, parent),
      m_model(quotationColumns())
{
    setObjectName(QStringLiteral("QuotationPage"));
    setModel(&m_model);
    printButton()->hide(); // the quotation list has no report
    m_add = ListScreen::addButton({.text = QStringLiteral("عرض سعر جديد"),
                                   .icon = QStringLiteral("file-plus-2"),
                                   .permission = QString::fromLatin1(Permissions::editInvoices),
                                   .refusalLabel = QStringLiteral("إضافة عرض سعر"),
                                   .run = [this] { showNewQuotationDialog(); }});
    m_add->setObjectName(QStringLiteral("NewDocumentButton"));
    m_add->setMinimumHeight(50);
    m_add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Gives the base page the day, currency and client of a row. The row is an index into m_model,
    // so a position in a sorted or filtered view has to be mapped back before it is passed here.
    setRowFields([this](int row) {
        const Quotation &q = m_model.record(row);
        return Fields{q.date, q.currencyName, q.partyName};
    });
    addRowActions();
    // The button only asks the store to fetch. The table is redrawn by showList() when the store
    // signals quotationsChanged.
    connect(refreshButton(), &QToolButton::clicked, this,
            [this] { QuietLoad::reload(store(), &PublishingProvider::fetchQuotations); });
    connect(store(), &PublishingProvider::quotationsChanged, this, &QuotationPage::showList);
    // The signal covers later changes only; this call shows what the store already holds when the
    // page is created.
    showList();
    // One effect is kept for the life of the page and played again for each beep. Its source is
    // loaded in the background, so setting it here lets the sound be ready before the first scan.
    m_beep = new QSoundEffect(this);
    m_beep->setSource(QUrl(QString::fromUtf8(BuildConfig::scanBeepUrl)));
}

// Convert (an open quotation only), details, edit, print, PDF, spreadsheet and delete.
void QuotationPage::addRowActions()
{
    // One permission governs both converting and editing, so granting or withdrawing it changes
    // the two actions together. Deletion has its own, and details, print, PDF and spreadsheet ask
    // for none.
    const QString convertKey = QString::fromLatin1(Permissions::convertQuotation);
    // The entries stand in the order of the Action enum, from Convert to Delete; an action added
    // or moved here has to be added or moved there as well.
    setRowActions(Actions,
                  {
                      {.icon = QStringLiteral("repeat"),
                       .color = Theme::success,
                       .toolTip = QStringLiteral("تحويل لفاتورة مبيعات"),
                       .permission = convertKey,
                       .refusalLabel = QStringLiteral("تحويل عرض السعر إلى فاتورة"),
                       .run = [this](int row) { confirmConvertQuotation(m_model.record(row)); },
                       // Only a quotation still open (0) converts; any other mark offers no conversion.
                       .shown = [this](int row) { return m_model.record(row).isConverted == 0; }},
                      {.icon = QStringLiteral("eye"),
                       .color = Theme::blue,
                       .toolTip = QStringLiteral("عرض التفاصيل"),
                       .role = ActionRole::Main,
                       .run = [this](int row) { DocumentDetails::showQuotationDetails(this, m_model.record(row)); }},
                      {.icon = QStringLiteral("pencil"),
                       .color = Theme::brandOrange,
                       .toolTip = QStringLiteral("تعديل"),
                       .permission = convertKey,
                       .refusalLabel = QStringLiteral("تعديل عروض الأسعار"),
                       .run = [this](int row) { showNewQuotationDialog(m_model.record(row)); }},
                      {.icon = QStringLiteral("printer"),
                       .color = Theme::primary,
                       .toolTip = QStringLiteral("طباعة عرض السعر"),
                       .run =
                           [this](int row) {
                               // The inner function keeps its own copy of the quotation, so a
                               // reload that replaces the model's records while the job is pending
                               // does not change what is printed. Quotation 15 gets the name
                               // "quotation_15".
                               const Quotation q = m_model.record(row);
                               printRow(
                                   row, [q] { return quotationPdf(q); }, QStringLiteral("quotation_%1").arg(q.number));
                           }},
                      {.icon = QStringLiteral("file-text"),
                       .color = Theme::error,
                       .toolTip = QStringLiteral("تصدير PDF"),
                       .run =
                           [this](int row) {
                               // Copied for the same reason as in printing. The name here carries
                               // its extension: quotation 15 becomes "quotation_15.pdf".
                               const Quotation q = m_model.record(row);
                               shareRow(
                                   row, [q] { return quotationPdf(q); },
                                   QStringLiteral("quotation_%1.pdf").arg(q.number));
                           }},
                      {.icon = QStringLiteral("file-spreadsheet"),
                       .color = Theme::success,
                       .toolTip = QStringLiteral("تصدير إكسيل"),
                       .run =
                           [this](int row) {
                               const Quotation q = m_model.record(row);
                               exportRow(row, [q] {
                                   return ExcelService::exportSingleInvoiceToExcel(QStringLiteral("العميل"), q,
                                                                                   QStringLiteral("عرض سعر"));
                               });
                           }},
                      {.icon = QStringLiteral("trash-2"),
                       .color = Theme::error,
                       .toolTip = QStringLiteral("حذف"),
                       .role = ActionRole::Delete,
                       .permission = QString::fromLatin1(Permissions::deleteInvoices),
                       .refusalLabel = QStringLiteral("حذف عروض الأسعار"),
                       .run = [this](int row) { confirmDeleteQuotation(row); }},
                  });
}

// Rebuilds the table and both filter lists from the store. The choices come from the full list and
// not from the rows that pass the filters, so narrowing by one client does not take the other
// clients out of the box.
void QuotationPage::showList()
{
    QList<std::optional<QString>> parties, currencies;
    for (const Quotation &q : store()->quotations()) {
        parties.append(q.partyName);
        currencies.append(q.currencyName);
    }
    m_model.setRecords(store()->quotations());
    setPartyOptions(DocumentLists::partyOptions(parties));
    setCurrencyOptions(DocumentLists::currencyOptions(currencies, {}));
}

// Copies what it needs from the row before the question is asked, because the list can be reloaded
// while the dialog is open. The deletion itself goes by the id, not by the row.
QCoro::Task<void> QuotationPage::confirmDeleteQuotation(int row)
{
    const Quotation q = m_model.record(row);
    QPointer<PublishingProvider> store(this->store());
    const QString id = q.id;
    // A coroutine lambda reads its captures from the closure object and not from its own frame, so
    // whoever runs this has to keep the Removal alive until its task has ended. The guarded store
    // pointer covers a store destroyed while the question was open.
    Removal remove = [store, id]() -> QCoro::Task<void> {
        if (store) co_await store->deletePublishingQuotation(id);
    };
    co_await deleteRow(row,
                       QStringLiteral("هل أنت متأكد من حذف عرض السعر رقم #") + QString::number(q.number)
                           + QStringLiteral("؟"),
                       std::move(remove), QString(), QStringLiteral("تأكيد الحذف"), QStringLiteral("إلغاء"));
}

// Stays silent when there is no audio output or the sound could not be loaded. Only the failed
// load is logged, so a machine without speakers does not add a log entry at each scan.
void QuotationPage::playBeep()
{
    if (QMediaDevices::audioOutputs().isEmpty() || m_beep->status() == QSoundEffect::Error) {
        if (m_beep->status() == QSoundEffect::Error) qDebug() << "Error playing beep:" << m_beep->source().toString();
        return;
    }
    m_beep->play();
}

// Prepares everything the editor needs and opens it once the number is settled. The wait for the
// number goes through ActionRunner, so an exception from the server or from the date check ends in
// an outcome other than Done and no editor appears.
QCoro::Task<void> QuotationPage::showNewQuotationDialog(std::optional<PublishingQuotation> editQuotation)
{
    QPointer<QuotationPage> self(this);
    PublishingProvider *store = this->store();
    SalesDocumentEditor::Setup setup;
    // The editor works on the lists as they stand at this moment; books or clients that reach the
    // store later do not show in an editor already open.
    setup.books = store->books();
    setup.categories = store->categories();
    setup.clients = store->clients();
    setup.editQuotation = editQuotation;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في فتح نموذج عرض السعر: ")};
    // setup is captured by reference so that the number can be written into it. This holds because
    // setup lives in this coroutine's frame, which waits for run() to finish before it goes on.
    ActionRunner::Work work = [store, editQuotation, &setup]() -> QCoro::Task<std::optional<QString>> {
        if (editQuotation) {
            // The first ten characters are the day: "2024-03-05T14:20:00" gives "2024-03-05". The
            // check is made here because the editor itself would replace an unreadable date with
            // the day of opening without a word.
            if (!QDate::fromString(editQuotation->date.left(10), Qt::ISODate).isValid())
                throw AppException(QStringLiteral("صيغة التاريخ غير صالحة: ") + editQuotation->date);
            setup.number = editQuotation->number;
        } else {
            // Only a new quotation asks the server for a number; an edited one keeps its own.
            setup.number = co_await store->getNextQuotationNumber();
        }
        co_return std::nullopt;
    };
    if (co_await ActionRunner::run(this, std::move(options), std::move(work)) != ActionRunner::Outcome::Done) co_return;
    setup.openedAt = Clock::now();
    // The beep is reached through the guarded pointer, so a call made after the page has gone does
    // nothing.
    setup.beep = [self] {
        if (self) self->playBeep();
    };
    setup.readRows = SalesSpreadsheet::rowsReader();
    setup.writeTemplate = SalesSpreadsheet::templateWriter();
    auto *editor = new QuotationEditor(this, store, setup);
    editor->open();
    // The barcode field takes the focus once the dialog is open, so scanning can start without a
    // click.
    editor->barcodeField()->setFocus();
}

// First step of a conversion. The quotation is passed by value through all three steps, because
// the row it came from can change or disappear while the dialogs are open.
QCoro::Task<void> QuotationPage::confirmConvertQuotation(PublishingQuotation quotation)
{
    QPointer<QuotationPage> self(this);
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("ConvertConfirmDialog"));
    dialog->setHeading(QStringLiteral("تحويل إلى فاتورة"));
    dialog->contentLayout()->addWidget(
        new QLabel(QStringLiteral("هل تريد تحويل عرض السعر هذا إلى فاتورة مبيعات رسمية؟"), dialog));
    auto *note =
        new QLabel(QStringLiteral("ملاحظة: هذه العملية ستؤثر على أرصدة الكتب في المخزن وحساب العميل."), dialog);
    note->setStyleSheet(QStringLiteral("color:%1;font-size:13px;").arg(Palette::css(Palette::error)));
    note->setWordWrap(true);
    dialog->contentLayout()->addWidget(note);
    QPushButton *cancel = dialog->addAction(QStringLiteral("إلغاء"));
    QPushButton *go = dialog->addAction(QStringLiteral("تحويل الآن"), QStringLiteral("success"));
    go->setObjectName(QStringLiteral("ConvertNowButton"));
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(go, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await AppDialog::openAndWait(dialog);
    // The page may have been destroyed during the wait, so self is tested before anything of this
    // object is used again. Any ending other than the convert button stops here, with nothing
    // changed.
    if (!self || result != QDialog::Accepted) co_return;
    co_await showInvoiceTypeDialog(quotation);
}

QCoro::Task<void> QuotationPage::showInvoiceTypeDialog(PublishingQuotation quotation)
{
    QPointer<QuotationPage> self(this);
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("InvoiceTypeDialog"));
    dialog->setHeading(QStringLiteral("اختر نوع الفاتورة"));
    dialog->titleLabel()->setAlignment(Qt::AlignCenter);
    auto *hint = new QLabel(QStringLiteral("يرجى تحديد طريقة السداد للفاتورة الجديدة:"), dialog);
    hint->setStyleSheet(QStringLiteral("color:%1;font-size:13px;").arg(Palette::css(Palette::mutedText)));
    dialog->contentLayout()->addWidget(hint);
    struct Choice
    {
        QString label, icon, color, name;
        bool isCash;
        QString source;
    };
    // Each entry holds the pair handed to processConversion: credit is (false, "bank"), a bank
    // deposit (true, "bank") and the treasury (true, "treasury"). Credit and bank share the same
    // source, so isCash alone tells them apart.
    const Choice choices[] = {
        {QStringLiteral("فاتورة آجلة (على الحساب)"), QStringLiteral("clock"), Palette::css(Palette::brandOrange),
         QStringLiteral("CreditChoice"), false, QStringLiteral("bank")},
        {QStringLiteral("نقدي - إيداع بالبنك"), QStringLiteral("landmark"), Palette::css(Palette::info),
         QStringLiteral("BankChoice"), true, QStringLiteral("bank")},
        {QStringLiteral("نقدي - دفع بالخزينة"), QStringLiteral("banknote"), Palette::css(Palette::success),
         QStringLiteral("TreasuryChoice"), true, QStringLiteral("treasury")},
    };
    // Shared between the click handlers and this coroutine, so the answer can still be read after
    // the dialog and its buttons are gone. It stays empty until a button is pressed.
    auto chosen = std::make_shared<std::optional<Choice>>();
    for (const Choice &c : choices) {
        auto *button = new QPushButton(Theme::icon(c.icon, Theme::white, 20), c.label, dialog);
        button->setObjectName(c.name);
        button->setMinimumHeight(55);
        // Push buttons in a dialog react to Enter by default; switching that off keeps a stray
        // Enter from choosing a way of payment.
        button->setAutoDefault(false);
        button->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:white;font-weight:bold;border-radius:12px;}").arg(c.color));
        // The choice is written before accept(), because accepting ends the wait below, which
        // reads it straight away.
        connect(button, &QPushButton::clicked, dialog, [dialog, chosen, c] {
            *chosen = c;
            dialog->accept();
        });
        dialog->contentLayout()->addWidget(button);
    }
    const int result = co_await AppDialog::openAndWait(dialog);
    if (!self || result != QDialog::Accepted || !*chosen) co_return;
    co_await processConversion(quotation, (*chosen)->isCash, (*chosen)->source);
}

// Last step of a conversion: a second call for a quotation whose conversion is still running
// returns without a message. The list is not touched here; it changes when the store signals
// quotationsChanged.
QCoro::Task<void> QuotationPage::processConversion(PublishingQuotation quotation, bool isCash, QString paymentSource)
{
    if (m_converting.contains(quotation.id)) co_return;
    QPointer<QuotationPage> self(this);
    PublishingProvider *store = this->store();
    const QString id = quotation.id;
    // The busy callback keeps the quotation's id in m_converting while the work runs and takes it
    // out afterwards, so a failed conversion can be tried again. Marking by id leaves other
    // quotations free to be converted meanwhile.
    ActionRunner::Options options{.busy =
                                      [this, id](bool busy) {
                                          if (busy)
                                              m_converting.insert(id);
                                          else
                                              m_converting.remove(id);
                                      },
                                  .successText = QStringLiteral("تم تحويل عرض السعر إلى فاتورة ")
                                                 + SalesDocuments::paymentWord(isCash, paymentSource)
                                                 + QStringLiteral(" بنجاح"),
                                  .failurePrefix = QStringLiteral("خطأ في تحويل عرض السعر: ")};
    ActionRunner::Work work = [store, quotation, isCash, paymentSource]() -> QCoro::Task<std::optional<QString>> {
        co_await store->convertQuotationToInvoice(quotation, isCash, paymentSource);
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
