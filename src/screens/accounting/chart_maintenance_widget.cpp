/*
 * Shows the accounts as a flat table that reads as a two-level tree, and runs the work around it:
 * adding, deleting, importing, saving the template and closing the period. The rows are derived
 * data: rebuild() makes them anew from the store's list and the set of open ids in m_expanded,
 * both when the store emits changed and after toggle(). Dialogs and buttons gather the input, then
 * a coroutine hands the work to ActionRunner and goes on to its closing steps only when the
 * outcome is Done. Those coroutines do not touch the rows themselves, so a new or deleted account
 * appears through the store's signal.
 */
#include "screens/accounting/chart_maintenance_widget.h"
#include "utils/record_id.h"

#include "domain/chart_of_accounts.h"
#include "domain/clock.h"
#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "services/xlsx/excel_service.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/file_pickers.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/coloured_label.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/kit/white_card.h"
#include "widgets/snack_bar.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

namespace {
using TreeRow = ChartMaintenanceWidget::TreeRow;

// Colours the badge by the kind of account. The switch has no default label, so a compiler can
// warn when a kind is added without a colour; the black after it serves a value outside the listed
// kinds.
Rgb kindColour(AccountType type)
{
    switch (type) {
    case AccountType::asset: return Palette::success;
    case AccountType::liability: return Palette::error;
    case AccountType::equity: return Palette::primary;
    case AccountType::revenue: return Palette::info;
    case AccountType::expense: return Palette::orange800;
    }
    return Palette::black;
}

// The order here must match the Column enum (Badge, Name, Details, Actions), because buildTree()
// sets delegates and widths by those numbers. The last column has no text of its own; its delegate
// draws the delete button.
QList<RecordColumn<TreeRow>> treeColumns()
{
    return {
        {.title = QString(),
         .display =
             [](const TreeRow &r) {
                 // A placeholder row carries an empty Account, so it is sorted out before the code
                 // is read.
                 if (r.placeholder) return QString();
                 return r.sub ? ChartOfAccounts::lastCharacter(r.account.code)
                              : ChartOfAccounts::firstCharacter(r.account.code);
             },
         .color = [](const TreeRow &r) { return std::optional<Rgb>(kindColour(r.account.type)); }},
        {.title = QStringLiteral("الحساب"),
         .display =
             [](const TreeRow &r) {
                 if (r.placeholder) return QStringLiteral("لا توجد حسابات فرعية");
                 // The model is flat and knows no depth: the four leading spaces are what makes a
                 // sub-account look like a child of the row above.
                 return (r.sub ? QStringLiteral("    ") : QString()) + r.account.name;
             },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter,
         .icon =
             [](const TreeRow &r) {
                 // The arrow shows what a press will do: up on an open row, down on a closed one,
                 // and none where there is nothing to open.
                 return r.expandable ? (r.expanded ? QStringLiteral("chevron-up") : QStringLiteral("chevron-down"))
                                     : QString();
             },
         .iconColor = Palette::mutedText,
         .boldIf = [](const TreeRow &r) { return !r.sub && !r.placeholder; }},
        {.title = QString(),
         .display =
             [](const TreeRow &r) {
                 if (r.placeholder) return QString();
                 if (r.sub) return QStringLiteral("كود: ") + r.account.code;
                 return QStringLiteral("كود: ") + r.account.code + QStringLiteral(" | ")
                        + ChartOfAccounts::kindLabel(r.account.type);
             },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter,
         .color = [](const TreeRow &) { return std::optional<Rgb>(Palette::mutedText); }},
        {.title = QString()},
    };
}

// Takes a guarded pointer because the dialog may be deleted while its work still runs.
// findChildren() searches the whole dialog, so the cancel button is switched along with the save
// or delete button.
void setButtonsEnabled(const QPointer<AppDialog> &dialog, bool enabled)
{
    if (dialog)
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            b->setEnabled(enabled);
}

// Both callers cast the card's layout to QVBoxLayout without a check, so the card must go on being
// made with one.
QFrame *sectionCard(QWidget *parent)
{
    return WhiteCard::create(parent, 700);
}
} // namespace

// The cards are built before the first rebuild(), which writes to the heading, the model and the
// stack they create. With a null store the widget still comes up, with an empty table and no
// heading text.
ChartMaintenanceWidget::ChartMaintenanceWidget(AccountingProvider *accounting, QWidget *parent)
    : QWidget(parent), m_store(accounting), m_model(treeColumns())
{
    setObjectName(QStringLiteral("ChartMaintenanceWidget"));
    auto *column = new QWidget;
    column->setMaximumWidth(700);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(16);
    layout->addWidget(buildActionsCard(column));
    layout->addWidget(buildTreeCard(column), 1);
    placeInScrollingPage(column);

    if (m_store) connect(m_store, &AccountingProvider::changed, this, &ChartMaintenanceWidget::rebuild);
    // The store may have loaded before this widget existed and would then send no signal for it,
    // so the rows are filled once by hand.
    rebuild();
}

// The title and the four buttons: add, template, import, closing of the period.
QFrame *ChartMaintenanceWidget::buildActionsCard(QWidget *column)
{
    QFrame *actions = sectionCard(column);
    auto *actionsLayout = static_cast<QVBoxLayout *>(actions->layout());
    actionsLayout->addWidget(ColouredLabel::create(QStringLiteral("دليل الحسابات"), QColor(Palette::text), 18, true));
    actionsLayout->addWidget(ColouredLabel::create(QStringLiteral("إضافة حسابات جديدة يدوياً أو استيرادها من ملف Excel"),
                                                   QColor(Palette::mutedText), 13));
    auto *buttons = new QGridLayout;
    m_add = new QPushButton(Theme::icon(QStringLiteral("plus"), Theme::white, 18), QStringLiteral("إضافة حساب يدوي"));
    m_template =
        new QPushButton(Theme::icon(QStringLiteral("download"), Theme::white, 18), QStringLiteral("تحميل النموذج"));
    m_import =
        new QPushButton(Theme::icon(QStringLiteral("file-up"), Theme::white, 18), QStringLiteral("استيراد من Excel"));
    m_closing = new QPushButton(Theme::icon(QStringLiteral("lock"), Theme::white, 18),
                                QStringLiteral("إقفال الفترة المالية (Finalize Period)"));
    for (QPushButton *b : {m_add, m_template, m_import, m_closing}) {
        b->setProperty("kind", "primary");
        b->setAccessibleName(b->text());
    }
    buttons->addWidget(m_add, 0, 0);
    buttons->addWidget(m_template, 0, 1);
    buttons->addWidget(m_import, 0, 2);
    // Row 1, column 0, spanning one row and three columns: the closing button lies under the other
    // three at their full width.
    buttons->addWidget(m_closing, 1, 0, 1, 3);
    actionsLayout->addLayout(buttons);
    connect(m_add, &QPushButton::clicked, this, &ChartMaintenanceWidget::showAddAccountDialog);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(m_template, &QPushButton::clicked, this, [this] { downloadTemplate(); });
    connect(m_import, &QPushButton::clicked, this, &ChartMaintenanceWidget::importAccountsFromExcel);
    connect(m_closing, &QPushButton::clicked, this, [this] { showClosingDialog(); });
    return actions;
}

// The heading with the count, over the tree or the "no accounts" line.
QFrame *ChartMaintenanceWidget::buildTreeCard(QWidget *column)
{
    QFrame *treeCard = sectionCard(column);
    auto *treeLayout = static_cast<QVBoxLayout *>(treeCard->layout());
    m_heading = ColouredLabel::create(QString(), QColor(Palette::text), 16, true);
    m_heading->setObjectName(QStringLiteral("TreeHeading"));
    treeLayout->addWidget(m_heading);
    // The order of the pages matters: rebuild() picks them by number, 0 for the tree and 1 for the
    // "no accounts" line.
    m_stack = new QStackedWidget;
    buildTree();
    m_stack->addWidget(m_tree);
    m_stack->addWidget(ColouredLabel::create(QStringLiteral("لا توجد حسابات بعد"), QColor(Palette::faint), 14));
    treeLayout->addWidget(m_stack, 1);
    return treeCard;
}

// The accounts as rows that open and close, with a delete action where one may delete.
void ChartMaintenanceWidget::buildTree()
{
    m_tree = new QTableView;
    m_tree->setObjectName(QStringLiteral("AccountTree"));
    m_tree->setModel(&m_model);
    // This delegate serves the whole table; the ones set below for the Badge and Actions columns
    // take precedence over it there.
    m_tree->setItemDelegate(new RecordItemDelegate(m_tree));
    auto *badges = new BadgeDelegate({.shape = BadgeDelegate::Shape::Circle, .size = 32}, m_tree);
    // Sub-account rows ask for a circle of 22 against the 32 given above; the other rows return 0,
    // which names no size of their own.
    badges->setSize([this](const QModelIndex &index) { return m_model.record(index.row()).sub ? 22 : 0; });
    m_tree->setItemDelegateForColumn(Badge, badges);
    m_tree->verticalHeader()->hide();
    m_tree->horizontalHeader()->hide();
    m_tree->verticalHeader()->setDefaultSectionSize(44);
    m_tree->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    m_tree->horizontalHeader()->setSectionResizeMode(Details, QHeaderView::ResizeToContents);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab then leaves the table for the next control instead of walking through the cells.
    m_tree->setTabKeyNavigation(false);
    m_tree->setMinimumHeight(360);
    // Key presses go to the table, not to this widget, so eventFilter() has to watch it to open,
    // close and delete rows from the keyboard.
    m_tree->installEventFilter(this);
    m_actions = new RowActionsDelegate({{QStringLiteral("trash-2"), Theme::error, QStringLiteral("حذف")}}, {}, m_tree);
    // The same test guards the Delete key in eventFilter(), so mouse and keyboard offer deletion
    // on the same rows.
    m_actions->setShown([this](const QModelIndex &index, int) { return canDelete(index.row()); });
    m_tree->setItemDelegateForColumn(Actions, m_actions);
    connect(m_actions, &RowActionsDelegate::triggered, this,
            [this](const QModelIndex &index, int) { deleteAccount(m_model.record(index.row()).account); });
    connect(m_tree, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A click in the Actions column belongs to the delete button; without this test it would
        // also open or close the row.
        if (index.column() != Actions) toggle(index.row());
    });
}

void ChartMaintenanceWidget::placeInScrollingPage(QWidget *column)
{
    // The cards scroll: their least height (the tree's rows under the buttons) is more
    // than a laptop's window holds, and a tab asks its window for its least height.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("ChartMaintenancePage"));
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(page);
    // The stretches of 1, 100 and 1 give the column nearly the whole width until it reaches its
    // maximum of 700, and then centre it. At a width of 1020, margins aside, its share would be
    // 1000; it stops at 700 and the remaining 320 is split into 160 on either side.
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ChartMaintenanceScroll"));
    // Lets the page follow the width of the window; otherwise it would keep its own size and the
    // centring above would have no effect.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// Replaces all rows in one go. With three top-level accounts, one of them open with two
// sub-accounts, the table gets five rows while the heading says 3. Returning early while the store
// loads loses nothing, since m_expanded keeps the open rows for the next call.
void ChartMaintenanceWidget::rebuild()
{
    if (!m_store) return;
    // While the store reloads, the tree keeps showing the list it had.
    if (m_store->isLoading()) return;
    const QList<Account> &accounts = m_store->accounts();
    const QList<Account> top = ChartOfAccounts::topLevel(accounts);
    // Counts top-level accounts alone, so the number does not change as rows open and close.
    m_heading->setText(QStringLiteral("الحسابات (") + QString::number(top.size()) + QStringLiteral(")"));
    QList<TreeRow> rows;
    for (const Account &account : top) {
        const bool expandable = ChartOfAccounts::expands(account);
        // m_expanded may still hold ids of accounts that are gone or no longer expand. They match
        // no row here and do no harm.
        const bool expanded = expandable && m_expanded.contains(account.id);
        rows.append(TreeRow{account, false, expandable, expanded});
        if (!expanded) continue;
        const QList<Account> subs = ChartOfAccounts::subAccounts(accounts, account.id);
        for (const Account &sub : subs)
            rows.append(TreeRow{sub, true});
        // An open row without sub-accounts gets one line that says so. It is marked as both sub
        // and placeholder: not expandable, refused by canDelete(), and shown without a code.
        if (subs.isEmpty()) rows.append(TreeRow{Account{}, true, false, false, true});
    }
    m_model.setRecords(rows);
    // Tests the full list rather than the rows, so the "no accounts" line stands for a store that
    // has none at all.
    m_stack->setCurrentIndex(accounts.isEmpty() ? 1 : 0);
}

// The range test also turns away -1, the row of an invalid index. Top-level accounts and
// sub-accounts follow separate rules, both kept in ChartOfAccounts.
bool ChartMaintenanceWidget::canDelete(int row) const
{
    if (row < 0 || row >= m_model.rowCount()) return false;
    const TreeRow &r = m_model.record(row);
    if (r.placeholder) return false;
    return r.sub ? ChartOfAccounts::canDeleteSubAccount(r.account) : ChartOfAccounts::canDeleteTopLevel(r.account);
}

// Does nothing for rows that cannot open, so callers may pass the clicked or current row without
// asking first.
void ChartMaintenanceWidget::toggle(int row)
{
    if (row < 0 || row >= m_model.rowCount() || !m_model.record(row).expandable) return;
    // The id is copied, not referenced, because rebuild() replaces the records it comes from.
    const QString id = m_model.record(row).account.id;
    // remove() returns true when the id was there, meaning the row was open and is now closed;
    // otherwise the id is added and the row opens.
    if (!m_expanded.remove(id)) m_expanded.insert(id);
    rebuild();
    // Replacing the rows can lose the current cell, and the next key press would then find no row.
    // The row number still fits, because opening or closing changes only the lines below it.
    m_tree->setCurrentIndex(m_model.index(row, Name));
}

// Sees the table's key presses before the table does. Returning true swallows the key; whatever is
// not handled here goes on to the table as usual.
bool ChartMaintenanceWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = m_tree->currentIndex().row();
        // The key is swallowed even on a row that cannot open, where toggle() does nothing.
        // Without a current cell the row is -1 and the key passes through.
        if (row >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            toggle(row);
            return true;
        }
        // On a row that may not be deleted the key is not consumed and goes on to the table.
        if (row >= 0 && key == Qt::Key_Delete && canDelete(row)) {
            deleteAccount(m_model.record(row).account);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the form and returns at once, since open() does not wait for an answer. The fields are
// children of the dialog and the handlers are connected with the dialog as context, so both end
// with it.
void ChartMaintenanceWidget::showAddAccountDialog()
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("AddAccountDialog"));
    dialog->setHeading(QStringLiteral("إضافة حساب جديد"), QStringLiteral("plus"), Theme::primary);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMinimumWidth(440);
    FormField *code = FormField::line(QStringLiteral("كود الحساب"), dialog);
    code->lineEdit()->setPlaceholderText(QStringLiteral("مثال: 1001"));
    code->lineEdit()->setObjectName(QStringLiteral("AccountCode"));
    FormField *name = FormField::line(QStringLiteral("اسم الحساب"), dialog);
    name->lineEdit()->setObjectName(QStringLiteral("AccountName"));
    auto *kind = new QComboBox(dialog);
    kind->setObjectName(QStringLiteral("AccountKind"));
    // The item data is the number of the kind, and the save handler uses it as a position in
    // allAccountTypes(). That list must therefore stay in the order of the enum values, counted
    // from 0.
    for (AccountType type : allAccountTypes())
        kind->addItem(ChartOfAccounts::kindLabel(type), int(type));
    auto *parent = new QComboBox(dialog);
    parent->setObjectName(QStringLiteral("AccountParent"));
    // The empty id stands for "no parent" and is turned into nullopt on saving. As the first item
    // it is also the preselected choice.
    parent->addItem(QStringLiteral("حساب رئيسي"), QString());
    if (m_store)
        for (const Account &a : ChartOfAccounts::parentChoices(m_store->accounts()))
            parent->addItem(a.code + QStringLiteral(" - ") + a.name, a.id);
    dialog->contentLayout()->addWidget(code);
    dialog->contentLayout()->addWidget(name);
    dialog->contentLayout()->addWidget(new FormField(QStringLiteral("طبيعة الحساب"), kind, dialog));
    dialog->contentLayout()->addWidget(new FormField(QStringLiteral("الحساب الأب (اختياري)"), parent, dialog));
    connect(dialog->addAction(QStringLiteral("إلغاء"), QStringLiteral("text")), &QPushButton::clicked, dialog,
            &QDialog::reject);
    QPushButton *save = dialog->addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    save->setObjectName(QStringLiteral("AddAccountSave"));
    save->setDefault(true);
    // The dialog deletes itself on closing, possibly while the save is still under way, so the
    // coroutine gets a pointer that turns null.
    QPointer<AppDialog> guarded(dialog);
    // The dialog's account keeps one id over every press, so that a press after an unknown
    // outcome cannot add it twice.
    connect(save, &QPushButton::clicked, dialog, [this, guarded, code, name, kind, parent, accountId = newRecordId()] {
        const QString codeText = code->lineEdit()->text(), nameText = name->lineEdit()->text();
        // Refused input never reaches the store: the message appears and the dialog stays open
        // with the typed text.
        if (const std::optional<QString> refusal = ChartOfAccounts::checkNewAccount(codeText, nameText)) {
            SnackBar::error(this, *refusal);
            return;
        }
        const QString parentId = parent->currentData().toString();
        saveAccount(guarded,
                    ChartOfAccounts::newAccount(accountId, codeText, nameText,
                                                allAccountTypes().at(kind->currentData().toInt()),
                                                parentId.isEmpty() ? std::nullopt : std::optional<QString>(parentId)));
    });
    for (QLineEdit *field : {code->lineEdit(), name->lineEdit()})
        connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
    // m_dialog is a QPointer, so openDialog() gives null again once the closed dialog is deleted.
    m_dialog = dialog;
    dialog->open();
    code->lineEdit()->setFocus();
}

// Dialog and account are taken by value because the coroutine outlives the click that started it;
// references could point to things already gone after the wait.
QCoro::Task<void> ChartMaintenanceWidget::saveAccount(QPointer<AppDialog> dialog, Account account)
{
    QPointer<AccountingProvider> store(m_store);
    // The work answers with a text when it refuses and with nullopt when it has nothing to object
    // to; importAccountsFromFile() uses both.
    ActionRunner::Work work = [store, account]() -> QCoro::Task<std::optional<QString>> {
        if (store) co_await store->addAccount(account);
        co_return std::nullopt;
    };
    // The dialog stays open with what was typed when the account is refused.
    ActionRunner::Options options{.busy = [dialog](bool busy) { setButtonsEnabled(dialog, !busy); },
                                  .failurePrefix = QStringLiteral("خطأ في إضافة الحساب: ")};
    // The captures live in the lambda object, not in the coroutine's frame, so the lambda is moved
    // to the runner instead of being left to a local variable here.
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    if (dialog) dialog->accept();
    SnackBar::success(this, QStringLiteral("تم إضافة الحساب \"") + account.name + QStringLiteral("\" بنجاح"));
}

// Only asks; the account is removed when the confirm button starts removeAccount(). It does not
// check canDelete() itself: the Delete key and the row button do so before they come here, and a
// new caller must do the same.
void ChartMaintenanceWidget::deleteAccount(const Account &account)
{
    auto *dialog = new AppDialog(this);
    dialog->setObjectName(QStringLiteral("DeleteAccountDialog"));
    dialog->setHeading(QStringLiteral("حذف \"") + account.name + QStringLiteral("\""));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *text = new QLabel(QStringLiteral("هل أنت متأكد من حذف هذا الحساب؟"), dialog);
    text->setWordWrap(true);
    dialog->contentLayout()->addWidget(text);
    connect(dialog->addAction(QStringLiteral("إلغاء"), QStringLiteral("text")), &QPushButton::clicked, dialog,
            &QDialog::reject);
    QPushButton *confirm = dialog->addAction(QStringLiteral("نعم، احذف"), QStringLiteral("danger"));
    confirm->setObjectName(QStringLiteral("ConfirmDelete"));
    QPointer<AppDialog> guarded(dialog);
    // The account may be a reference into the model, and a rebuild() while the question is open
    // would replace that record. So the handler keeps its own copy of the id.
    const QString id = account.id;
    connect(confirm, &QPushButton::clicked, dialog, [this, guarded, id] { removeAccount(guarded, id); });
    m_dialog = dialog;
    dialog->open();
}

// Works like saveAccount(): the buttons are off during the request, and the dialog closes only on
// Done, so after a failure the user can try again or cancel.
QCoro::Task<void> ChartMaintenanceWidget::removeAccount(QPointer<AppDialog> dialog, QString id)
{
    QPointer<AccountingProvider> store(m_store);
    ActionRunner::Work work = [store, id]() -> QCoro::Task<std::optional<QString>> {
        if (store) co_await store->deleteAccount(id);
        co_return std::nullopt;
    };
    ActionRunner::Options options{.busy = [dialog](bool busy) { setButtonsEnabled(dialog, !busy); },
                                  .failurePrefix = QStringLiteral("خطأ في الحذف: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    if (dialog) dialog->accept();
}

void ChartMaintenanceWidget::importAccountsFromExcel()
{
    const QString path =
        FilePickers::openFile(this, QStringLiteral("استيراد من Excel"), QStringLiteral("Excel (*.xlsx)"));
    // An empty path means that no file was picked, which is no error and needs no message.
    if (path.isEmpty()) return;
    importAccountsFromFile(path);
}

// Kept apart from the file picker, so an import can also be started with a known path.
QCoro::Task<void> ChartMaintenanceWidget::importAccountsFromFile(QString path)
{
    QPointer<AccountingProvider> store(m_store);
    // The work can return only a refusal, so the server's message comes out through this shared
    // holder, which both the lambda and this coroutine keep alive. The inner optional stays empty
    // when nothing was sent.
    auto summary = std::make_shared<std::optional<QString>>();
    // An empty or unreadable file is refused before anything is sent.
    ActionRunner::Work work = [store, path, summary]() -> QCoro::Task<std::optional<QString>> {
        const QList<QVariantMap> sheetRows = co_await ExcelService::parseAccountsExcel(path);
        if (sheetRows.isEmpty()) co_return QStringLiteral("الملف فارغ أو غير صحيح");
        // If the store went away while the file was being read, the work ends without a refusal
        // and leaves the summary empty.
        if (!store) co_return std::nullopt;
        const QJsonObject answer = co_await store->importAccounts(sheetRows);
        *summary = answer.value(QStringLiteral("message")).toString();
        co_return std::nullopt;
    };
    ActionRunner::Options options{.triggers = {m_import}, .failurePrefix = QStringLiteral("حدث خطأ: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    // Tests whether an answer came at all, not whether it has text: an answer without a message
    // still counts as an import and is reported with an empty ending.
    if (*summary) SnackBar::success(this, QStringLiteral("تم استيراد ") + **summary);
}

// Needs no store, since the template comes from ExcelService alone. The path of the written file
// leaves the work through a shared holder, as the summary does in importAccountsFromFile().
QCoro::Task<void> ChartMaintenanceWidget::downloadTemplate()
{
    auto path = std::make_shared<std::optional<QString>>();
    ActionRunner::Work work = [path]() -> QCoro::Task<std::optional<QString>> {
        *path = co_await ExcelService::generateAccountsTemplate();
        co_return std::nullopt;
    };
    ActionRunner::Options options{.triggers = {m_template}, .failurePrefix = QStringLiteral("خطأ في تحميل النموذج: ")};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    if (*path) SnackBar::success(this, QStringLiteral("تم تحميل النموذج في: ") + **path);
}

// Asks first, then closes the period up to the current day. Nothing is sent when the question is
// declined.
QCoro::Task<void> ChartMaintenanceWidget::showClosingDialog()
{
    // The widget can be destroyed while the question is open. After the wait, self must be tested
    // before any member is read, m_store included.
    QPointer<ChartMaintenanceWidget> self(this);
    const bool confirmed = co_await ConfirmDialog::ask(
        this, QStringLiteral("تأكيد الإقفال السنوي/الدوري"),
        QStringLiteral("سيتم ترحيل كافة الأرباح إلى رأس المال وتصفير حسابات الإيرادات والمصروفات. هل تود الاستمرار؟"),
        QStringLiteral("تأكيد"), QStringLiteral("إلغاء"), false);
    if (!confirmed || !self) co_return;
    QPointer<AccountingProvider> store(m_store);
    // The day is read after the confirmation, so a question left open past midnight sends the day
    // on which it was answered.
    const QString day = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    // The button stays disabled while the closing runs, so that it is not sent twice; a
    // refusal shows the server's own text.
    ActionRunner::Work work = [store, day]() -> QCoro::Task<std::optional<QString>> {
        if (store) co_await store->finalizePeriod(day);
        co_return std::nullopt;
    };
    ActionRunner::Options options{.triggers = {m_closing}};
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(this, std::move(options), std::move(work));
    if (outcome != ActionRunner::Outcome::Done) co_return;
    SnackBar::show(this, QStringLiteral("تم إقفال الحسابات بنجاح"), SnackBar::Kind::Info);
}
