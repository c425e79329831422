#pragma once
// The dialog every document editor derives from. It owns what the kinds share: the save
// sequence (the kind's first broken rule as an alert, then the kind's send through
// ActionRunner, the notice when the lists could not be reloaded, the success notice behind,
// and the close), the template download and the spreadsheet pick, the line table, the totals
// and the save button. A kind builds its form with the helpers below and answers the hooks;
// its figures and rules stay in its domain draft.
#include "domain/document_editor_state.h"
#include "utils/record_id.h"
#include "widgets/app_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>
#include <optional>

class LineTableView;
class PublishingProvider;
class QAbstractItemModel;
class QPushButton;
class QVBoxLayout;
class TotalsPanel;

class DocumentEditor : public AppDialog
{
    Q_OBJECT
public:
    // Writes the line template and answers its path (none when nothing was written).
    using TemplateWriter = std::function<QCoro::Task<std::optional<QString>>()>;

    // Completes with true when the document was saved and the editor closed.
    QCoro::Task<bool> save();
    // The spreadsheet import of a chosen file (the picker is the import button's); a kind
    // without an import ignores it.
    virtual QCoro::Task<void> importFile(QString path);

    QPushButton *saveButton() const { return m_save; }
    LineTableView *lineTable() const { return m_table; }
    TotalsPanel *totalsPanel() const { return m_totals; }

    // Runs `read` on a pool thread behind the progress card "جاري استخراج البيانات...": `read`
    // touches no widget or store, only the values it fills. A failure is shown in `context`
    // after `failurePrefix`; answers whether the read succeeded and `context` still stands.
    static QCoro::Task<bool> readBehindProgress(QWidget *context, std::function<void()> read, QString failurePrefix);

protected:
    struct SaveTexts
    {
        QString failurePrefix; // before a save failure's text
        QString successText{}; // shown behind the closed editor; empty: none
    };
    // A kind that is not `dismissible` ignores Escape and its window's close button; its
    // cancel button is the way out.
    DocumentEditor(QWidget *context, PublishingProvider *store, SaveTexts texts, bool dismissible = true);

    PublishingProvider *store() const;
    // The new document's ids and time of day, the same on every press of save until one
    // succeeds.
    PendingSave &pending() { return m_pending; }
    bool saving() const { return m_saving; }

    // ---- building the form ----
    // The frameless scrolling page filling the dialog; its column (the page is its parent).
    QVBoxLayout *scrollingForm();
    enum class SheetButtonsLook { Plain, Coloured };
    struct SheetButtons
    {
        QPushButton *download = nullptr; // "تحميل اكسيل" ("TemplateButton")
        QPushButton *upload = nullptr; // "رفع اكسيل" ("ImportButton")
    };
    // The template and import buttons: the first writes the template through `write` and
    // opens it, the second picks a workbook and hands it to importFile().
    SheetButtons sheetButtons(QWidget *parent, SheetButtonsLook look, TemplateWriter write);
    // The line table over `model`; its remove column (none when negative) asks removeLine().
    LineTableView *lineTable(QAbstractItemModel *model, int removeColumn, int maxRowsHeight, QWidget *parent);
    TotalsPanel *totals(QWidget *parent);
    // Cancel and save at the foot (see EditorControls::footButtons); answers the cancel button.
    QPushButton *footButtons(const QString &cancelText, const QString &saveText);
    // The totals shown and the save button enabled while `canSave` and no save runs.
    void showTotals(const QList<SummaryRow> &rows, bool canSave);
    // The save button enabled while `canSave` and no save runs (a kind without totals).
    void enableSave(bool canSave);

    // Runs `read` off the interface thread behind the progress card "جاري استخراج البيانات..."
    // (readBehindProgress); a failure is shown after `failurePrefix`. Answers whether the read
    // succeeded and the editor still stands.
    QCoro::Task<bool> readWorkbook(std::function<void()> read, QString failurePrefix);

    // ---- the kind's answers ----
    // Whether there is anything to save (the save button's state).
    virtual bool readyToSave() const = 0;
    // The first rule the document breaks, as the alert's text; none when it may be saved.
    virtual std::optional<QString> brokenRule() const = 0;
    // Shows the broken rule; by default the alert "تنبيه".
    virtual void showBrokenRule(const QString &message);
    // Sends the document through the store (throws on a failure); answers false when the
    // user stepped back before anything was sent.
    virtual QCoro::Task<bool> send(QPointer<PublishingProvider> store) = 0;
    // Shows the state again (the save button follows saving()).
    virtual void refresh() = 0;
    // The line table's remove button on `row`.
    virtual void removeLine(int row);

private:
    QCoro::Task<void> downloadTemplate();
    QCoro::Task<void> pickAndImport();
    // Writes a template and opens it with the system's application; the notice over `context`
    // names where it went, with "فتح" (nothing may open it). A failure shows nothing.
    static QCoro::Task<void> openTemplate(QWidget *context, TemplateWriter write);
    // After a save: when the lists could not be reloaded (and could before), says so behind the
    // editor, since the document itself is saved. Returns whether it said so.
    static bool noticeListsNotReloaded(QWidget *behind, const PublishingProvider *store, bool failedBefore);

    QPointer<PublishingProvider> m_store;
    SaveTexts m_texts;
    TemplateWriter m_writeTemplate;
    bool m_saving = false;
    PendingSave m_pending;
    LineTableView *m_table = nullptr;
    TotalsPanel *m_totals = nullptr;
    QPushButton *m_save = nullptr;
};
