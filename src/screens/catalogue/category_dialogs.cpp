/*
 * Builds the dialogs that add, rename, delete and list book categories, and sends the changes to
 * the store. Add, rename and delete gather their input first, then hand a small coroutine to one
 * shared write step, which runs it and has the list read again on failure. The list dialog starts
 * rename and delete from its row buttons and refreshes on the store's change signal, not on the
 * outcome of a write. Dialogs stay up after the function that opened them returns, so page and
 * store are held in QPointers and checked again after a click or a wait.
 */
#include "screens/catalogue/category_dialogs.h"

#include "providers/publishing_provider.h"
#include "tables/record_table_model.h"
#include "widgets/app_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/kit/form_field.h"
#include "widgets/kit/quiet_load.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace CategoryDialogs {

namespace {
// A write through the action runner; a refused one is shown with its reason and the
// categories are read again.
QCoro::Task<void> writeCategory(QPointer<QWidget> page, QPointer<PublishingProvider> store, QString failurePrefix,
                                std::function<QCoro::Task<void>()> write)
{
    // Without a page the write is not even started.
    if (!page) co_return;
    ActionRunner::Options options{.failurePrefix = std::move(failurePrefix)};
    // An exception from write() passes out through this coroutine to the runner; nullopt is
    // reached only once the write has finished.
    ActionRunner::Work work = [write]() -> QCoro::Task<std::optional<QString>> {
        co_await write();
        co_return std::nullopt;
    };
    const ActionRunner::Outcome outcome = co_await ActionRunner::run(page, std::move(options), std::move(work));
    // A refused write (the category gone meanwhile, say) shows the server's list again.
    if (outcome == ActionRunner::Outcome::Failed) QuietLoad::reload(store, &PublishingProvider::fetchCategories);
}
} // namespace

void showAdd(QWidget *page, PublishingProvider *store)
{
    auto *dialog = new AppDialog(page);
    dialog->setObjectName(QStringLiteral("AddCategoryDialog"));
    dialog->setHeading(QStringLiteral("اضافة تصنيف جديد"));
    dialog->titleLabel()->setAlignment(Qt::AlignCenter);
    auto *field = FormField::line(QStringLiteral("اسم التصنيف"), dialog);
    dialog->contentLayout()->addWidget(field);
    QPushButton *cancel = dialog->addAction(QStringLiteral("الغاء"), QStringLiteral("outlined"));
    QPushButton *save = dialog->addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    save->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<PublishingProvider> guarded(store);
    QPointer<QWidget> self(page);
    // With the dialog as context the connection ends with it, so the raw `dialog` and `field`
    // pointers are alive whenever this runs.
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, guarded, self] {
        const QString name = field->lineEdit()->text(); // as typed
        // An empty name leaves the dialog open and writes nothing.
        if (name.isEmpty()) return;
        // The dialog closes before the write starts. The name is already copied out, so nothing
        // after this reads the field.
        dialog->accept();
        if (!self) return;
        // The captures are copies because the coroutine may still be running after this click
        // handler has returned.
        std::function<QCoro::Task<void>()> write = [guarded, name]() -> QCoro::Task<void> {
            if (guarded) co_await guarded->addCategory(name);
        };
        // The returned task is dropped: the click handler goes on at once and the write finishes
        // by itself.
        writeCategory(self, guarded, QStringLiteral("خطأ في إضافة التصنيف: "), std::move(write));
    });
    QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, save, &QPushButton::click);
    // open() does not block, so the code above must not capture this function's locals by
    // reference.
    dialog->open();
    field->lineEdit()->setFocus();
}

void showRename(QWidget *page, PublishingProvider *store, const BookCategory &category)
{
    auto *dialog = new AppDialog(page);
    dialog->setObjectName(QStringLiteral("RenameCategoryDialog"));
    dialog->setHeading(QStringLiteral("تعديل التصنيف"));
    dialog->titleLabel()->setAlignment(Qt::AlignCenter);
    auto *field = FormField::line(QStringLiteral("اسم التصنيف"), dialog);
    field->lineEdit()->setText(category.name);
    dialog->contentLayout()->addWidget(field);
    QPushButton *cancel = dialog->addAction(QStringLiteral("الغاء"), QStringLiteral("outlined"));
    QPushButton *save = dialog->addAction(QStringLiteral("حفظ"), QStringLiteral("primary"));
    save->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<PublishingProvider> guarded(store);
    // Only the id is kept, as a copy: `category` is a reference, and the list dialog passes a
    // local that is gone before the save button can be clicked.
    const QString id = category.id;
    QPointer<QWidget> self(page);
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, field, guarded, id, self] {
        // Trimming comes before the test, so a name of three spaces counts as empty and keeps the
        // dialog open, while " A " is sent as "A".
        const QString name = field->lineEdit()->text().trimmed();
        if (name.isEmpty()) return;
        dialog->accept();
        if (!self) return;
        std::function<QCoro::Task<void>()> write = [guarded, id, name]() -> QCoro::Task<void> {
            if (guarded) co_await guarded->updateCategory(id, name);
        };
        writeCategory(self, guarded, QStringLiteral("خطأ في تعديل التصنيف: "), std::move(write));
    });
    QObject::connect(field->lineEdit(), &QLineEdit::returnPressed, save, &QPushButton::click);
    dialog->open();
    field->lineEdit()->setFocus();
}

// `category` is taken by value so that the coroutine owns its copy while the question is on
// screen; a reference could outlive the caller's record.
QCoro::Task<void> confirmDelete(QWidget *page, PublishingProvider *store, BookCategory category)
{
    QPointer<QWidget> self(page);
    QPointer<PublishingProvider> guarded(store);
    const bool confirmed =
        co_await ConfirmDialog::ask(page, QStringLiteral("حذف التصنيف"),
                                    QStringLiteral("هل تريد حذف التصنيف \"") + category.name + QStringLiteral("\"؟"),
                                    QStringLiteral("حذف"), QStringLiteral("الغاء"));
    // The page or the store may have been destroyed while the question was open, so both are
    // tested again before the write.
    if (!confirmed || !guarded || !self) co_return;
    const QString id = category.id;
    std::function<QCoro::Task<void>()> write = [guarded, id]() -> QCoro::Task<void> {
        if (guarded) co_await guarded->deleteCategory(id);
    };
    // Awaited here, so this task ends only after the write does, unlike add and rename, which drop
    // theirs.
    co_await writeCategory(self, guarded, QStringLiteral("خطأ في حذف التصنيف: "), std::move(write));
}

void showManage(QWidget *page, PublishingProvider *store)
{
    auto *dialog = new AppDialog(page);
    dialog->setObjectName(QStringLiteral("ManageCategoriesDialog"));
    dialog->setHeading(QStringLiteral("ادارة التصنيفات"));
    dialog->titleLabel()->setAlignment(Qt::AlignCenter);
    // Column 0 shows the name with its folder icon. Column 1 has no text of its own; it is there
    // for the row buttons.
    auto *model =
        new RecordTableModel<BookCategory>({{.title = QStringLiteral("التصنيف"),
                                             .display = [](const BookCategory &c) { return c.name; },
                                             .alignment = Qt::AlignLeading | Qt::AlignVCenter,
                                             .icon = [](const BookCategory &) { return QStringLiteral("folder"); },
                                             .iconColor = Palette::brandOrange},
                                            {.title = QString()}},
                                           dialog);
    auto *view = new QTableView(dialog);
    view->setObjectName(QStringLiteral("CategoryList"));
    view->setModel(model);
    view->setItemDelegate(new RecordItemDelegate(view));
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    view->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Two buttons plus 16 pixels to spare: a buttonSize of 30 would give 76. The factor must
    // follow the number of actions listed below.
    view->horizontalHeader()->resizeSection(1, 2 * RowActionsDelegate::buttonSize + 16);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    auto *actions = new RowActionsDelegate(
        {{QStringLiteral("pencil"), Theme::blue, QStringLiteral("تعديل")},
         {QStringLiteral("trash-2"), Theme::error, QStringLiteral("حذف")}},
        [](const QModelIndex &) { return false; }, view);
    // For column 1 this takes the place of the view's general delegate set above.
    view->setItemDelegateForColumn(1, actions);
    view->setMouseTracking(true);
    auto *empty = new QLabel(QStringLiteral("لا توجد تصنيفات"), dialog);
    empty->setAlignment(Qt::AlignCenter);
    dialog->contentLayout()->addWidget(view, 1);
    dialog->contentLayout()->addWidget(empty, 1);
    dialog->setMinimumSize(420, 400);
    QPointer<QWidget> self(page);
    QPointer<PublishingProvider> guarded(store);
    // Refills the table from the store and shows either the table or the empty label: with 0 rows
    // the label, with 3 rows the table.
    const auto show = [guarded, model, view, empty] {
        if (!guarded) return;
        model->setRecords(guarded->categories());
        view->setVisible(model->rowCount() > 0);
        empty->setVisible(model->rowCount() == 0);
    };
    // The first fill is done by hand, since the signal connected next reports only later changes.
    show();
    // This is how an added, renamed or deleted category reaches an open list; with the dialog as
    // context, the refills stop once it is destroyed.
    QObject::connect(store, &PublishingProvider::categoriesChanged, dialog, show);
    QObject::connect(actions, &RowActionsDelegate::triggered, dialog,
                     [self, guarded, model](const QModelIndex &index, int action) {
                         if (!self || !guarded) return;
                         // A copy of the record, because a refill may replace the model's rows
                         // while the rename or delete dialog is still open.
                         const BookCategory category = model->record(index.row());
                         // `action` is the position in the delegate's list above: 0 is the pencil,
                         // 1 the trash can. Reordering that list without changing this test would
                         // swap rename and delete.
                         if (action == 0)
                             showRename(self, guarded, category);
                         else
                             confirmDelete(self, guarded, category);
                     });
    QPushButton *close = dialog->addAction(QStringLiteral("اغلاق"), QStringLiteral("outlined"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    view->setFocus();
}

} // namespace CategoryDialogs
