/*
 * Runs the parts of an editor dialog that do not depend on the kind of document: building the
 * shared controls, saving, and the template and workbook flows. The slow steps are coroutines, and
 * the dialog may be destroyed while one is suspended, so guarded pointers are tested after a wait
 * before widgets are touched again. A form must create its totals and foot buttons before it calls
 * the methods that update them. One flag, set for the length of a save, keeps a second save out
 * and the button disabled.
 */
#include "widgets/kit/document_editor.h"

#include "providers/publishing_provider.h"
#include "services/error_text.h"
#include "services/xlsx/background_read.h"
#include "widgets/alert_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/editor_controls.h"
#include "widgets/kit/line_table_view.h"
#include "widgets/kit/progress_card.h"
#include "widgets/kit/totals_panel.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

DocumentEditor::DocumentEditor(QWidget *context, PublishingProvider *store, SaveTexts texts, bool dismissible)
    : AppDialog(context, dismissible), m_store(store), m_texts(std::move(texts))
{}

PublishingProvider *DocumentEditor::store() const
{
    return m_store;
}

QVBoxLayout *DocumentEditor::scrollingForm()
{
    return EditorControls::scrollingColumn(this);
}

DocumentEditor::SheetButtons DocumentEditor::sheetButtons(QWidget *parent, SheetButtonsLook look, TemplateWriter write)
{
    // Kept as a member because the download runs later, on a click; a second call replaces the
    // writer for the earlier buttons too.
    m_writeTemplate = std::move(write);
    const bool coloured = look == SheetButtonsLook::Coloured;
    const QColor iconColour = coloured ? Theme::white : Theme::primary;
    SheetButtons buttons{new QPushButton(Theme::icon(QStringLiteral("download"), iconColour),
                                         QStringLiteral("تحميل اكسيل"), parent),
                         new QPushButton(Theme::icon(QStringLiteral("upload"), iconColour), QStringLiteral("رفع اكسيل"),
                                         parent)};
    buttons.download->setObjectName(QStringLiteral("TemplateButton"));
    buttons.upload->setObjectName(QStringLiteral("ImportButton"));
    if (coloured) {
        buttons.download->setProperty("kind", QStringLiteral("success"));
        buttons.upload->setStyleSheet(
            QStringLiteral("background:%1;color:white;").arg(Palette::css(Palette::amber700)));
        // Push buttons in a dialog are auto-default, so Enter could otherwise press one of these.
        for (QPushButton *b : {buttons.download, buttons.upload})
            b->setAutoDefault(false);
    }
    // The returned task is dropped: it starts at once and carries on by itself after the click
    // handler returns.
    connect(buttons.download, &QPushButton::clicked, this, [this] { downloadTemplate(); });
    connect(buttons.upload, &QPushButton::clicked, this, [this] { pickAndImport(); });
    return buttons;
}

LineTableView *DocumentEditor::lineTable(QAbstractItemModel *model, int removeColumn, int maxRowsHeight,
                                         QWidget *parent)
{
    m_table = new LineTableView(parent);
    m_table->setModel(model);
    if (removeColumn >= 0) m_table->setRemoveColumn(removeColumn);
    m_table->setMaximumRowsHeight(maxRowsHeight);
    // The view only reports the row; taking the line out of the model is left to removeLine().
    connect(m_table, &LineTableView::removeRequested, this, [this](int row) { removeLine(row); });
    return m_table;
}

TotalsPanel *DocumentEditor::totals(QWidget *parent)
{
    m_totals = new TotalsPanel(parent);
    return m_totals;
}

QPushButton *DocumentEditor::footButtons(const QString &cancelText, const QString &saveText)
{
    const EditorControls::FootButtons foot =
        EditorControls::footButtons(this, cancelText, saveText, [this] { save(); });
    m_save = foot.save;
    return foot.cancel;
}

void DocumentEditor::showTotals(const QList<SummaryRow> &rows, bool canSave)
{
    m_totals->setRows(rows);
    enableSave(canSave);
}

void DocumentEditor::enableSave(bool canSave)
{
    // Needs the button from footButtons(). The flag wins over the argument, so a refresh during a
    // save cannot enable the button again.
    m_save->setEnabled(canSave && !m_saving);
}

void DocumentEditor::showBrokenRule(const QString &message)
{
    AlertDialog::open(this, QStringLiteral("تنبيه"), message, QStringLiteral("حسنا"), QStringLiteral("triangle-alert"),
                      Theme::error);
}

void DocumentEditor::removeLine(int) {}

QCoro::Task<void> DocumentEditor::importFile(QString)
{
    co_return;
}

QCoro::Task<bool> DocumentEditor::save()
{
    // Turns away a second call while one is running, and a store that has been destroyed, since
    // the guarded pointer is then null.
    if (m_saving || !readyToSave() || !m_store) co_return false;
    QPointer<DocumentEditor> self(this);
    if (const std::optional<QString> broken = brokenRule()) {
        showBrokenRule(*broken);
        co_return false;
    }
    // Set only after the rules have passed, so a broken rule leaves the editor ready for another
    // try.
    m_saving = true;
    m_save->setEnabled(false);
    QPointer<PublishingProvider> store(m_store);
    // Taken before sending, so that a load error found afterwards can be told from one that was
    // already there.
    const bool failedLoadBefore = store->hasLoadError();
    bool sent = false;
    // `sent` is captured by reference. It lives in this coroutine's frame, which stays suspended
    // below until the work has ended.
    ActionRunner::Work work = [this, store, &sent]() -> QCoro::Task<std::optional<QString>> {
        auto sending = send(store);
        sent = co_await sending;
        co_return std::nullopt;
    };
    auto running = ActionRunner::run(this, {.failurePrefix = m_texts.failurePrefix}, std::move(work));
    const ActionRunner::Outcome outcome = co_await running;
    // The dialog may have gone during the wait. From here only locals may be used, so the answer
    // is whether the document was sent.
    if (!self) co_return sent;
    // Cleared before refresh(), because enableSave() would otherwise keep the button disabled.
    m_saving = false;
    refresh();
    // Two cases keep the editor open: the action did not finish, or it finished with send()
    // answering false because the user stepped back.
    if (outcome != ActionRunner::Outcome::Done || !sent) co_return false;
    // Reached only after a successful send, so a failed or abandoned attempt keeps the same
    // pending ids for the next press.
    m_pending.saved();
    // Saved on the server: a list that could not be reloaded afterwards is only a notice, and
    // the editor closes so that a second press cannot post the document twice.
    QWidget *behind = parentWidget();
    // Shown over the parent, since this dialog is about to close. The success text appears only
    // when the reload notice did not.
    if (!noticeListsNotReloaded(behind, store, failedLoadBefore) && behind && !m_texts.successText.isEmpty())
        SnackBar::success(behind, m_texts.successText);
    accept();
    co_return true;
}

QCoro::Task<void> DocumentEditor::downloadTemplate()
{
    co_await openTemplate(this, m_writeTemplate);
}

QCoro::Task<void> DocumentEditor::pickAndImport()
{
    const QString path = FilePickers::openFile(this, QStringLiteral("رفع اكسيل"), QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty()) co_return;
    co_await importFile(path);
}

QCoro::Task<bool> DocumentEditor::readWorkbook(std::function<void()> read, QString failurePrefix)
{
    QPointer<DocumentEditor> self(this);
    // The progress helper guards the same dialog, but its answer passes through one more
    // resumption here, so the pointer is tested again below.
    auto reading = readBehindProgress(this, std::move(read), failurePrefix);
    const bool fine = co_await reading;
    co_return fine && !self.isNull();
}

QCoro::Task<bool> DocumentEditor::readBehindProgress(QWidget *context, std::function<void()> read,
                                                     QString failurePrefix)
{
    QPointer<QWidget> guard(context);
    QPointer<AppDialog> progress(ProgressCard::open(context, QStringLiteral("جاري استخراج البيانات..."),
                                                    {.objectName = QStringLiteral("ImportProgress")}));
    // The read runs on a pool thread: the window stays live and the card turns meanwhile.
    std::optional<QString> failure;
    try {
        auto reading = Xlsx::inBackground(std::move(read));
        co_await reading;
    } catch (const std::exception &e) {
        // Only the text is kept here; it is shown after the card has been closed.
        failure = errorText(e);
    }
    // Reached after a good read and after a caught failure alike, so the card does not stay open
    // in either case.
    ProgressCard::close(progress);
    if (!guard) co_return false; // the context went while the file was read
    if (failure) SnackBar::error(context, failurePrefix + *failure);
    co_return !failure;
}

bool DocumentEditor::noticeListsNotReloaded(QWidget *behind, const PublishingProvider *store, bool failedBefore)
{
    // An error that was there before the save is not reported as new. With failedBefore true and
    // an error still present this answers false, and save() shows its success text instead.
    if (!behind || !store || !store->hasLoadError() || failedBefore) return false;
    SnackBar::error(behind, QStringLiteral("تم الحفظ، ولكن تعذر تحديث القوائم: ") + store->lastLoadError());
    return true;
}

QCoro::Task<void> DocumentEditor::openTemplate(QWidget *context, TemplateWriter write)
{
    // Calling an empty function would throw, so an editor without a writer stops here.
    if (!write) co_return;
    QPointer<QWidget> guard(context);
    std::optional<QString> path;
    try {
        auto writing = write();
        path = co_await writing;
    } catch (...) {
        // A failed template download shows nothing.
        co_return;
    }
    if (!path) co_return;
    // The file is opened even if the context has gone meanwhile; only the notice needs a living
    // widget.
    QDesktopServices::openUrl(QUrl::fromLocalFile(*path));
    if (guard) SnackBar::fileSaved(guard, QStringLiteral("تم تحميل النموذج بنجاح في: "), *path);
}
