/*
 * Drives the list screen of clients or suppliers: the shared table, its buttons and row actions,
 * and the work behind them. The provider owns the data: its change signal leads to showList, which
 * refills the model, so a save, delete or import here never edits the table itself. Each user
 * action is a coroutine that copies what it needs, wraps the request in an ActionRunner work and
 * looks at the outcome afterwards. The page, the form or the provider may be destroyed while such
 * a coroutine is suspended, which is why QPointers are checked after waiting. Kind supplies the
 * texts, permission keys and supplier flag.
 */
#include "screens/parties/party_register.h"

#include "domain/party_rules.h"
#include "platform/print/print_service.h"
#include "providers/publishing_provider.h"
#include "screens/parties/party_form_dialog.h"
#include "services/error_text.h"
#include "services/reports/list_reports.h"
#include "services/xlsx/excel_service.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/progress_card.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace {
using Party = PublishingClient;

// The order must follow PartyRegister::Column, since the row actions are attached by that enum:
// seven entries, with Actions last at index 6. A column added or moved here needs the same change
// there. Address, landline and the second mobile go through orDash, while the company, the manager
// and the first mobile are shown as stored.
QList<RecordColumn<Party>> partyColumns()
{
    // The column callbacks copy these two helpers through [=], because they are called long after
    // this function has returned.
    const auto whatsApp = [](bool on) { return on ? QStringLiteral("phone") : QString(); };
    const auto whatsAppTip = [](bool on) { return on ? QStringLiteral("واتساب") : QString(); };
    return {
        {.title = QStringLiteral("اسم الشركة"), .display = [](const Party &p) { return p.companyName; }},
        {.title = QStringLiteral("المدير"), .display = [](const Party &p) { return p.managerName; }},
        {.title = QStringLiteral("العنوان"), .display = [](const Party &p) { return Parties::orDash(p.address); }},
        {.title = QStringLiteral("تليفون أرضي"), .display = [](const Party &p) { return Parties::orDash(p.landline); }},
        {.title = QStringLiteral("موبايل 1"),
         .display = [](const Party &p) { return p.mobile1; },
         .icon = [=](const Party &p) { return whatsApp(p.isWhatsApp1); },
         .toolTip = [=](const Party &p) { return whatsAppTip(p.isWhatsApp1); }},
        {.title = QStringLiteral("موبايل 2"),
         .display = [](const Party &p) { return Parties::orDash(p.mobile2); },
         .icon = [=](const Party &p) { return whatsApp(p.isWhatsApp2); },
         .toolTip = [=](const Party &p) { return whatsAppTip(p.isWhatsApp2); }},
        {.title = QStringLiteral("إجراءات")},
    };
}

// The work of a save, as a coroutine of its own so that its arguments live in its frame.
QCoro::Task<std::optional<QString>> saveParty(QPointer<PublishingProvider> store, PublishingClient entry,
                                              NewPublishingClient values, bool editing)
{
    // The provider may be gone before the work starts; there is then nothing to send and no text
    // to report.
    if (!store) co_return std::nullopt;
    if (editing) {
        // Both parameters belong to this coroutine's frame, so the one that is used can be moved
        // into the request. An edit sends the full entry, an addition sends the values; the other
        // one is ignored.
        auto update = store->updatePublishingClient(std::move(entry));
        std::optional<QString> refused = co_await update;
        co_return refused;
    }
    auto add = store->addPublishingClient(std::move(values));
    std::optional<QString> refused = co_await add;
    co_return refused;
}

// Unlike saveParty, this has no text to hand back: a failure reaches the caller as an exception
// rethrown by the awaited task.
QCoro::Task<std::optional<QString>> deleteParty(QPointer<PublishingProvider> store, QString id)
{
    if (!store) co_return std::nullopt;
    auto removal = store->deletePublishingClient(std::move(id));
    co_await removal;
    co_return std::nullopt;
}
} // namespace

// The base class is built first, so kind.title is read before kind is moved into m_kind. The body
// must use m_kind, as the parameter has been moved from by then.
PartyRegister::PartyRegister(Kind kind, PublishingProvider *business, QWidget *parent)
    : ListScreen(kind.title, Variant::Standard, parent), m_kind(std::move(kind)), m_store(business),
      m_model(partyColumns())
{
    // Done here and not through the base constructor, because m_model does not exist until the
    // base has been built.
    setModel(&m_model);
    setEmptyText(m_kind.emptyText);
    m_add = addButton({.text = m_kind.addButton,
                       .icon = QStringLiteral("plus"),
                       .permission = m_kind.addKey,
                       .refusalLabel = m_kind.addLabel,
                       .run = [this] { showFormDialog(); }});
    // No permission key is set: producing the template neither reads nor changes the store.
    m_template =
        addButton({.text = QStringLiteral("نموذج الاكسيل"), .icon = QStringLiteral("file-spreadsheet"), .run = [this] {
                       handleDownloadTemplate();
                   }});
    // Importing creates parties: it asks the same key as adding one.
    m_import = addButton({.text = QStringLiteral("رفع ملف"),
                          .icon = QStringLiteral("upload"),
                          .permission = m_kind.addKey,
                          .refusalLabel = m_kind.addLabel,
                          .run = [this] { handleImportExcel(); }});
    // The callbacks receive a row number and look the record up at the moment of the click, so
    // they follow whatever list the model holds then.
    setRowActions(Actions, {
                               {.icon = QStringLiteral("pencil"),
                                .color = Theme::blue,
                                .toolTip = QStringLiteral("تعديل"),
                                .role = ActionRole::Main,
                                .permission = m_kind.editKey,
                                .refusalLabel = m_kind.editLabel,
                                .run = [this](int row) { showFormDialog(m_model.record(row)); }},
                               {.icon = QStringLiteral("trash-2"),
                                .color = Theme::error,
                                .toolTip = QStringLiteral("حذف"),
                                .role = ActionRole::Delete,
                                .permission = m_kind.deleteKey,
                                .refusalLabel = m_kind.deleteLabel,
                                .run = [this](int row) { confirmDelete(m_model.record(row)); }},
                           });

    m_print = addPrintButton();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    connect(addRefreshButton(QStringLiteral("تحديث")), &QToolButton::clicked, this,
            [this] { QuietLoad::reload(m_store, &PublishingProvider::fetchClients); });

    bindPublishingProvider(m_store);
    // Each register listens to the signal of its own list, while the refresh button above uses the
    // same fetchClients for both kinds.
    connect(m_store, m_kind.isSupplier ? &PublishingProvider::suppliersChanged : &PublishingProvider::clientsChanged,
            this, &PartyRegister::showList);
    // The signal reports later changes only, so the lists already in the store are shown by hand
    // once.
    showList();
}

// Replaces all the records, so a row number kept from before this call may point to another party
// or to none.
void PartyRegister::showList()
{
    m_model.setRecords(m_kind.isSupplier ? m_store->suppliers() : m_store->clients());
}

void PartyRegister::showFormDialog(const std::optional<PublishingClient> &entry)
{
    auto *dialog = new PartyFormDialog(this, entry ? m_kind.formEditTitle : m_kind.formAddTitle, entry);
    // Closing deletes the dialog, and m_form, being a QPointer, then turns null by itself;
    // openForm() relies on this.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_form = dialog;
    connect(dialog, &PartyFormDialog::saveRequested, this, [this, dialog] { save(dialog); });
    dialog->open();
}

// Checks the form, sends its contents and closes it only when the outcome is Done. After any other
// outcome the dialog is left open with what was typed.
QCoro::Task<void> PartyRegister::save(QPointer<PartyFormDialog> dialog)
{
    PublishingClient entry = dialog->entry();
    // Stops before any request is made; the message is put on the name field and the user can try
    // again.
    if (!Parties::canSave(entry.companyName)) {
        dialog->nameField()->setError(QStringLiteral("اسم الشركة مطلوب"));
        co_return;
    }
    // The register decides the side, whatever the form's entry holds. This has to come before
    // values is filled, since the flag is copied into it below.
    entry.isSupplier = m_kind.isSupplier;
    QPointer<PublishingProvider> store(m_store);
    const bool editing = dialog->isEditing();
    const NewPublishingClient values{.companyName = entry.companyName,
                                     .managerName = entry.managerName,
                                     .address = entry.address,
                                     .landline = entry.landline,
                                     .mobile1 = entry.mobile1,
                                     .isWhatsApp1 = entry.isWhatsApp1,
                                     .mobile2 = entry.mobile2,
                                     .isWhatsApp2 = entry.isWhatsApp2,
                                     .isSupplier = entry.isSupplier,
                                     .id = entry.id};
    ActionRunner::Options options{.triggers = {dialog->saveButton(), dialog->cancelButton()},
                                  .failurePrefix = QStringLiteral("خطأ في الحفظ: ")};
    // Captures copies and no dialog pointer, so the request does not depend on the form staying
    // open.
    ActionRunner::Work work = [store, entry, values, editing] { return saveParty(store, entry, values, editing); };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    // The dialog may have been closed and deleted during the request; the QPointer is null in that
    // case.
    if (outcome == ActionRunner::Outcome::Done && dialog) dialog->accept();
}

// Takes the entry by value because the list it came from can be replaced while the question is
// open.
QCoro::Task<void> PartyRegister::confirmDelete(PublishingClient entry)
{
    QPointer<PartyRegister> self(this);
    const bool confirmed = co_await ConfirmDialog::ask(this, QStringLiteral("تأكيد الحذف"),
                                                       m_kind.deleteQuestion + QStringLiteral(" \"") + entry.companyName
                                                           + QStringLiteral("\"؟"),
                                                       QStringLiteral("حذف"), QStringLiteral("الغاء"));
    if (!confirmed || !self) co_return;
    // The row is looked up again after the answer. If the party stood at row 4 and a reload put a
    // new one before it, the lookup gives 5, and the row work is attached to the right line.
    const int row = int(m_model.records().indexOf(entry));
    if (row < 0) co_return; // the list was reloaded without it meanwhile
    QPointer<PublishingProvider> store(m_store);
    const QString id = entry.id;
    ActionRunner::Options options{.failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    ActionRunner::Work work = [store, id] { return deleteParty(store, id); };
    co_await runRowWork(row, std::move(options), std::move(work));
}

QCoro::Task<void> PartyRegister::printReport()
{
    // A copy, so that a reload during the report cannot change what is being printed.
    const QList<PublishingClient> list = entries();
    const std::optional<QString> title = m_kind.reportTitle;
    const QString job = m_kind.printJob;
    ActionRunner::Options options{.triggers = {m_print}, .failurePrefix = QStringLiteral("خطأ في الطباعة: ")};
    ActionRunner::Work work = [list, title, job]() -> QCoro::Task<std::optional<QString>> {
        QByteArray bytes;
        // Without a title the argument is left out, which lets the report use its own default.
        if (title)
            bytes = co_await ListReports::generatePublishingClientsReport(list, *title);
        else
            bytes = co_await ListReports::generatePublishingClientsReport(list);
        co_await PrintService::instance().printPdf(bytes, job);
        co_return std::nullopt;
    };
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}

QCoro::Task<void> PartyRegister::handleDownloadTemplate()
{
    QPointer<PartyRegister> self(this);
    // Shared by the work, which fills it, and this method, which reads it after the run; neither
    // has to point into the other's memory.
    auto path = std::make_shared<std::optional<QString>>();
    ActionRunner::Options options{.triggers = {m_template}, .failurePrefix = QStringLiteral("خطأ في تحميل النموذج: ")};
    ActionRunner::Work work = [path]() -> QCoro::Task<std::optional<QString>> {
        *path = co_await ExcelService::generateClientTemplate();
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    // A finished run may still have produced no path, and then no message is shown. In the line
    // below, the first star opens the shared pointer and the second the optional.
    if (outcome != ActionRunner::Outcome::Done || !self || !*path) co_return;
    const QString file = **path;
    SnackBar::fileSaved(this, QStringLiteral("تم تحميل النموذج بنجاح في: "), file);
}

QCoro::Task<void> PartyRegister::handleImportExcel()
{
    QPointer<PartyRegister> self(this);
    const QString path = FilePickers::openFile(this, QStringLiteral("رفع ملف"), QStringLiteral("Excel (*.xlsx)"));
    // The page can be closed or hidden while the picker is open. The order matters: isVisible()
    // may be called only once self is known to be alive. An empty path means there is no file to
    // import.
    if (path.isEmpty() || !self || !isVisible()) co_return;
    co_await importFile(path);
}

QCoro::Task<void> PartyRegister::importFile(QString path)
{
    QPointer<PublishingProvider> store(m_store);
    // A failure (the file unreadable, the server gone) is listed in the errors dialog.
    ActionRunner::Options options{.triggers = {m_import},
                                  .busy = ProgressCard::whileBusy(this, m_kind.importProgress,
                                                                  {.objectName = QStringLiteral("ImportProgress")}),
                                  .failurePrefix = QStringLiteral("حدث خطأ أثناء معالجة الملف: "),
                                  .failed = [this](const QString &text) {
                                      qDebug().noquote() << "Error bulk adding clients:" << text;
                                      showImportErrors({text}, 0, 0);
                                  }};
    // The work writes here through a reference into this coroutine's frame, so it must not run on
    // after this method has ended. It stays empty when the store is gone, and the import then ends
    // without a message.
    std::optional<PartyImportResult> result;
    ActionRunner::Work work = [store, path, suppliers = m_kind.isSupplier,
                               &result]() -> QCoro::Task<std::optional<QString>> {
        QList<QVariantMap> rows = co_await ExcelService::parseClientExcel(path);
        // The store is checked after the parsing, because it may have been destroyed during that
        // wait. The rows go over in one call, and the flag tells which side they belong to.
        if (store) result = co_await store->bulkAddClients(std::move(rows), suppliers);
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done || !result) co_return;
    // Success is judged by the absence of errors, not by comparing saved with total.
    if (result->errors.isEmpty())
        SnackBar::success(this, m_kind.importDone, 4000);
    else
        showImportErrors(result->errors, result->saved, result->total);
}

void PartyRegister::showImportErrors(const QStringList &errors, int saved, int total)
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("ImportErrorsDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setHeading(QStringLiteral("أخطاء في ملف الإكسيل"));
    dialog->titleLabel()->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(Palette::css(Palette::error)));
    // Rows saved before a failure stay: the lead says so instead of "nothing was saved".
    const QString leadText =
        saved > 0 ? QStringLiteral("تم حفظ %1 من %2 صفوف، ثم توقف الاستيراد عند الخطأ التالي. "
                                   "احذف الصفوف المحفوظة من الملف قبل المحاولة مرة أخرى:")
                        .arg(saved)
                        .arg(total)
                  : QStringLiteral("لم يتم حفظ أي بيانات. يرجى تصحيح الأخطاء التالية والمحاولة مرة أخرى:");
    auto *lead = new QLabel(leadText, dialog);
    lead->setObjectName(QStringLiteral("ImportLead"));
    lead->setWordWrap(true);
    // A wrapped right-to-left line that nearly fills the label is drawn a pixel or two past its
    // edge (the final "ة" of a line was cut): leave room for it.
    lead->setContentsMargins(4, 0, 4, 0);
    dialog->contentLayout()->addWidget(lead);
    QStringList lines;
    // The error text is escaped because the lines go into a label that can read them as HTML; a
    // less-than sign in a cell's text would otherwise be taken for the start of a tag.
    for (const QString &error : errors)
        lines << (m_kind.redErrorMarks
                      ? QStringLiteral("<span style='color:%1'>&#x2716;</span> ").arg(Palette::css(Palette::error))
                      : QStringLiteral("• "))
                     + error.toHtmlEscaped();
    auto *list = new QLabel(lines.join(QStringLiteral("<br>")), dialog);
    list->setObjectName(QStringLiteral("ErrorsList"));
    list->setWordWrap(true);
    list->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea(dialog);
    scroll->setWidget(list);
    // Lets the label take the width of the scroll area, so long errors wrap; a list taller than
    // the limit below scrolls and does not stretch the dialog.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(260);
    dialog->contentLayout()->addWidget(scroll);
    QPushButton *close = dialog->addAction(m_kind.errorsClose, QStringLiteral("primary"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    // open() returns at once, so the dialog must live on the heap and is freed by its
    // delete-on-close attribute.
    dialog->open();
}
