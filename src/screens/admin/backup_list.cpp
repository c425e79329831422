/*
 * Shows backups as rows of a fixed-height table and turns icon clicks and key presses into one
 * signal. The icon delegate reports a model index and an icon position, the key handler picks an
 * action for the current row, and both end in trigger(), which checks the row and emits the entry
 * with the action. No backup is touched here: whoever listens to the signal does the work.
 */
#include "screens/admin/backup_list.h"

#include "widgets/kit/record_delegates.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Position of the actions column in the constructor's column list; the delegate and the resize
// mode both depend on it.
constexpr int kActionsColumn = 2;
constexpr int kRowHeight = 44;
}

BackupList::BackupList(std::function<QString(const BackupEntry &)> details, const QString &restoreTip, QWidget *parent)
    : QTableView(parent), m_model({{.title = QStringLiteral("الاسم"),
                                    .display = [](const BackupEntry &e) { return e.name; },
                                    .alignment = Qt::AlignLeading | Qt::AlignVCenter},
                                   {.title = QStringLiteral("التفاصيل"), .display = std::move(details)},
                                   {.title = QStringLiteral("إجراءات")}},
                                  this)
{
    setModel(&m_model);
    setItemDelegate(new RecordItemDelegate(this));
    // The icon's position is cast to Action below, so this order must stay that of the enum: 0
    // download, 1 restore, 2 delete.
    auto *actions =
        new RowActionsDelegate({{QStringLiteral("download"), Theme::blue, QStringLiteral("تحميل على جهازي")},
                                {QStringLiteral("history"), Theme::deepOrange, restoreTip},
                                {QStringLiteral("trash-2"), Theme::error, QStringLiteral("حذف")}},
                               {}, this);
    setItemDelegateForColumn(kActionsColumn, actions);
    connect(actions, &RowActionsDelegate::triggered, this,
            [this](const QModelIndex &index, int action) { trigger(index.row(), Action(action)); });
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(kActionsColumn, QHeaderView::ResizeToContents);
    horizontalHeader()->setHighlightSections(false);
}

void BackupList::setEntries(const QList<BackupEntry> &entries)
{
    // Three entries give 3 * 44 = 132 pixels plus header and frame; an empty list keeps just the
    // header and frame.
    m_model.setRecords(entries);
    // The whole list stands in the tab's scrolling column.
    setFixedHeight(horizontalHeader()->sizeHint().height() + kRowHeight * int(entries.size()) + 2 * frameWidth());
}

void BackupList::trigger(int row, Action action)
{
    if (row < 0 || row >= m_model.rowCount()) return;
    emit actionTriggered(m_model.record(row), action);
}

void BackupList::keyPressEvent(QKeyEvent *event)
{
    // Without a current index the row is -1, and the key goes on to the base class.
    const int row = currentIndex().row();
    if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        trigger(row, Download);
        return;
    }
    if (row >= 0 && event->key() == Qt::Key_Delete) {
        trigger(row, Delete);
        return;
    }
    QTableView::keyPressEvent(event);
}
