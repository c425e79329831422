/*
 * Builds a screen around one table whose rows pass from the source model through the filter proxy
 * to the view. The filter bar's signals change only the proxy, and the proxy's signals in turn
 * choose the visible page (updateEmpty) and the row height (fitRowHeight). Clicks, Enter and
 * Delete on a row all meet in triggerRowAction, which takes a proxy row and turns it into a source
 * row; the callbacks, the lock and the busy list speak in source rows. Rows with running work are
 * kept in m_busyRows, which both the drawing and the trigger consult.
 */
#include "widgets/kit/list_screen.h"

#include "tables/record_filter_proxy.h"
#include "tables/record_table_model.h"
#include "widgets/kit/filter_bar.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

ListScreen::ListScreen(const QString &title, Variant variant, QWidget *parent)
    : ScreenFrame(title, variant, parent), m_proxy(new RecordFilterProxy(this))
{
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    m_buttons = new QWidget(body);
    m_buttons->setObjectName(QStringLiteral("ListButtons"));
    m_buttonLayout = new QHBoxLayout(m_buttons);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setSpacing(8);
    // This stretch stays the last item of the row; addButton counts on that when it inserts before
    // it.
    m_buttonLayout->addStretch(1);
    m_buttons->hide();
    layout->addWidget(m_buttons);

    m_stack = new QStackedWidget(body);
    m_table = new QTableView(m_stack);
    m_table->setObjectName(QStringLiteral("ListTable"));
    m_table->setModel(m_proxy);
    m_table->setItemDelegate(new RecordItemDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    // Tab then leaves the table for the next widget instead of walking through the cells.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Widths come from the rows in sight and a few more, not from every row of a long list.
    header->setResizeContentsPrecision(50);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    // Brings the table's key presses and font changes to eventFilter.
    m_table->installEventFilter(this);
    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(QStringLiteral("EmptyListText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("role", "onDark");
    m_empty->setFont(Theme::font(18, true));
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_empty);
    layout->addWidget(m_stack, 1);

    m_footer = new QWidget(body);
    m_footer->setObjectName(QStringLiteral("ListFooter"));
    m_footerLayout = new QHBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    m_footer->hide();
    layout->addWidget(m_footer);

    setBody(body);

    // Runs after the table's own slots, since the table was given the proxy before these
    // connections were made; the view has already taken in the change when a current row is set.
    const auto follow = [this] {
        updateEmpty();
        // The keyboard works on the first row as soon as there is one.
        if (m_table->hasFocus() && !m_table->currentIndex().isValid() && m_proxy->rowCount() > 0)
            m_table->setCurrentIndex(m_proxy->index(0, 0));
    };
    connect(m_proxy, &QAbstractItemModel::modelReset, this, follow);
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, follow);
    // The row height depends on the columns, never on the rows: a filter change over a long
    // list inserts and removes hundreds of ranges.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &ListScreen::fitRowHeight);
    connect(m_proxy, &QAbstractItemModel::columnsInserted, this, &ListScreen::fitRowHeight);
    connect(m_proxy, &QAbstractItemModel::columnsRemoved, this, &ListScreen::fitRowHeight);
    connect(m_proxy, &QAbstractItemModel::headerDataChanged, this, &ListScreen::fitRowHeight);
}

void ListScreen::fitRowHeight()
{
    // Rows are one fixed height (long lists). A column whose title says its cells may carry a
    // second line under their text (a payment mark, a cash box, a currency line) makes room
    // for two lines in every row, whether the rows shown now have one or not: the height is
    // decided from the columns and the font alone, without reading a row.
    QStyleOptionViewItem option;
    option.initFrom(m_table->viewport());
    option.font = m_table->font();
    option.fontMetrics = QFontMetrics(option.font);
    option.widget = m_table;
    int height = kRowHeight;
    // kRowHeight is the floor: if two lines need 52, every row becomes 52, and if they need 36 the
    // rows stay at 40.
    for (int column = 0; column < m_proxy->columnCount(); ++column)
        if (m_proxy->headerData(column, Qt::Horizontal, RecordRoles::SecondLineColor).toBool())
            height = qMax(height, RecordItemDelegate::linesHeight(option, 2));
    if (height != m_table->verticalHeader()->defaultSectionSize())
        m_table->verticalHeader()->setDefaultSectionSize(height);
}

void ListScreen::setModel(QAbstractItemModel *model)
{
    // Set before the proxy gets its source: a reset sent by the proxy during that call runs
    // updateEmpty, which reads m_model.
    m_model = model;
    m_proxy->setSourceModel(model);
    // Marks of the former model's rows mean nothing here. Work still running for one of them later
    // removes a mark that is no longer there, which does nothing.
    m_busyRows.clear();
    updateEmpty();
}

QPushButton *ListScreen::addButton(const Button &spec)
{
    auto *button = new QPushButton(spec.text, m_buttons);
    if (!spec.icon.isEmpty()) button->setIcon(Theme::icon(spec.icon, Theme::white, 20));
    button->setProperty("kind", spec.kind);
    button->setAccessibleName(spec.text);
    // The place before the closing stretch keeps the buttons in the order they were added. Two
    // filling buttons get a stretch of 1 each and the closing item 0, so they share the width left
    // over; a plain button keeps its own width.
    m_buttonLayout->insertWidget(m_buttonLayout->count() - 1, button, spec.fill ? 1 : 0);
    if (spec.fill) // the closing stretch would take its own share
        m_buttonLayout->setStretch(m_buttonLayout->count() - 1, 0);
    m_buttons->show();
    connect(button, &QPushButton::clicked, this, [this, spec] {
        // Permission is asked at each click, not when the button is added, so a refusal leaves the
        // button in place and skips run.
        if (!ActionRunner::permit(this, spec.permission, spec.refusalLabel)) return;
        if (spec.run) spec.run();
    });
    return button;
}

// Replaces any earlier set of actions. The looks are built in the order of m_actions, so the
// action number the delegate hands back is also the index into that list.
void ListScreen::setRowActions(int column, QList<RowAction> actions)
{
    m_actions = std::move(actions);
    m_actionsColumn = column;
    QList<RowActionsDelegate::Look> looks;
    for (const RowAction &a : std::as_const(m_actions))
        looks.append({a.icon, a.color, a.toolTip});
    // The old delegate takes its connection to triggerRowAction with it, so a second call does not
    // make a click run twice.
    delete m_actionsDelegate;
    m_actionsDelegate = new RowActionsDelegate(
        looks, [this](const QModelIndex &index) { return isRowBusy(m_proxy->mapToSource(index).row()); }, m_table);
    m_actionsDelegate->setShown([this](const QModelIndex &index, int action) {
        const RowAction &spec = m_actions.at(action);
        return !spec.shown || spec.shown(m_proxy->mapToSource(index).row());
    });
    m_actionsDelegate->setLocked(
        [this](const QModelIndex &index) { return isRowLocked(m_proxy->mapToSource(index).row()); });
    m_table->setItemDelegateForColumn(column, m_actionsDelegate);
    connect(m_actionsDelegate, &RowActionsDelegate::triggered, this,
            [this](const QModelIndex &index, int action) { triggerRowAction(index.row(), action); });
}

// The predicate is asked again on every isRowLocked call and no answer is stored; the repaint lets
// the rows in sight show the new rule.
void ListScreen::setRowLock(std::function<bool(int sourceRow)> isLocked)
{
    m_rowLock = std::move(isLocked);
    m_table->viewport()->update();
}

// Made on first use, so a screen without filters has no bar. Position 1 lies between the button
// row and the stack, and the cast relies on the constructor having given the body a QVBoxLayout.
FilterBar *ListScreen::filterBar()
{
    if (!m_filterBar) {
        m_filterBar = new FilterBar(body());
        static_cast<QVBoxLayout *>(body()->layout())->insertWidget(1, m_filterBar);
    }
    return m_filterBar;
}

void ListScreen::addSearch(const QString &placeholder, QList<int> columns)
{
    QLineEdit *field = filterBar()->addSearch(placeholder);
    // Lets Escape in the field reach eventFilter; Enter and Delete typed here are not row actions,
    // as those ask for the table.
    field->installEventFilter(this);
    m_proxy->setSearchColumns(std::move(columns));
    connect(m_filterBar, &FilterBar::searchChanged, m_proxy, &RecordFilterProxy::setSearchText);
}

void ListScreen::addDateRange(int column, const QString &fromLabel, const QString &toLabel, bool bothOrNone)
{
    filterBar()->addDateRange(fromLabel, toLabel);
    m_datesBothOrNone = bothOrNone;
    m_proxy->setDateColumn(column);
    connect(m_filterBar, &FilterBar::datesChanged, this, &ListScreen::applyDates);
}

// Both days are read afresh on every change. With only the first day chosen, a plain range goes on
// with its end unset, while a screen that asked for bothOrNone leaves the decision to that
// function.
void ListScreen::applyDates()
{
    const std::optional<QDate> from = m_filterBar->fromDay();
    const std::optional<QDate> to = m_filterBar->toDay();
    m_proxy->setDateRange(m_datesBothOrNone ? Filters::DateRange::bothOrNone(from, to) : Filters::DateRange{from, to});
}

void ListScreen::addChoice(const QString &label, int column, const QStringList &options, const QString &allText)
{
    const int index = filterBar()->addChoice(label, options, allText);
    // The signal is shared by all choices of the bar, so each connection answers only to its own
    // index: with choices 0 and 1, a change of 1 runs both lambdas and only the second touches the
    // proxy.
    connect(m_filterBar, &FilterBar::choiceChanged, this, [this, index, column](int changed) {
        if (changed == index) m_proxy->setChoice(column, m_filterBar->choice(index));
    });
}

void ListScreen::setSortable(bool sortable)
{
    m_table->setSortingEnabled(sortable);
    // Column -1 means no sorting in Qt, so the rows go back to the order of the source.
    if (!sortable) m_proxy->sort(-1);
}

void ListScreen::setEmptyText(const QString &text)
{
    m_empty->setText(text);
    updateEmpty();
}

void ListScreen::setEmptyIcon(const QString &icon, int size)
{
    // The page is built once; a later call only changes the picture. From then on updateEmpty
    // shows this page instead of the bare label, which is now inside it.
    if (!m_emptyPage) {
        // The text moves onto a page of its own, under the icon, centred together.
        m_emptyPage = new QWidget(m_stack);
        auto *layout = new QVBoxLayout(m_emptyPage);
        layout->addStretch(1);
        m_emptyIcon = new QLabel(m_emptyPage);
        m_emptyIcon->setObjectName(QStringLiteral("EmptyListIcon"));
        m_emptyIcon->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_emptyIcon);
        m_stack->removeWidget(m_empty);
        m_empty->setParent(m_emptyPage);
        layout->addWidget(m_empty);
        m_empty->show(); // a widget given another parent is hidden
        layout->addStretch(1);
        m_stack->addWidget(m_emptyPage);
    }
    m_empty->ensurePolished(); // the style sheet's colour
    m_emptyIcon->setPixmap(Theme::iconPixmap(icon, m_empty->palette().color(QPalette::WindowText), size));
    updateEmpty();
}

QHBoxLayout *ListScreen::footer()
{
    m_footer->show();
    return m_footerLayout;
}

void ListScreen::setEmptyWhenFilteredOut(bool filtered)
{
    m_emptyWhenFilteredOut = filtered;
    updateEmpty();
}

void ListScreen::setListLoading(bool loading)
{
    // The spinner page is made on the first load and kept. It must exist before m_listLoading
    // turns true, because updateEmpty then shows it unchecked.
    if (loading && !m_listSpinner) {
        m_listSpinner = new QWidget(m_stack);
        auto *layout = new QVBoxLayout(m_listSpinner);
        layout->addWidget(new Spinner(m_listSpinner, 40, Theme::white), 0, Qt::AlignCenter);
        m_stack->addWidget(m_listSpinner);
    }
    m_listLoading = loading;
    updateEmpty();
}

// Chooses the visible page: the spinner wins, then the empty page, then the table. Without an
// empty text the table stays even when it has no rows. With 12 source rows all filtered out, the
// table stays by default, and the empty page shows only if m_emptyWhenFilteredOut makes the
// proxy's count decide.
void ListScreen::updateEmpty()
{
    if (m_listLoading) {
        m_stack->setCurrentWidget(m_listSpinner);
        return;
    }
    const QAbstractItemModel *rows = m_emptyWhenFilteredOut ? static_cast<QAbstractItemModel *>(m_proxy) : m_model;
    const bool empty = !m_empty->text().isEmpty() && (!rows || rows->rowCount() == 0);
    QWidget *emptyPage = m_emptyPage ? m_emptyPage : static_cast<QWidget *>(m_empty);
    m_stack->setCurrentWidget(empty ? emptyPage : m_table);
}

// The first action with the role wins. The -1 for none can go straight to triggerRowAction, which
// ignores it.
int ListScreen::actionOfRole(ActionRole role) const
{
    for (int i = 0; i < m_actions.size(); ++i)
        if (m_actions.at(i).role == role) return i;
    return -1;
}

// The checks run from cheap to visible: the numbers are tested before they index m_actions, and
// permission comes last, so nobody is asked about an action that is busy, locked or not offered on
// this row.
void ListScreen::triggerRowAction(int proxyRow, int action)
{
    const int source = m_proxy->sourceRow(proxyRow);
    if (source < 0 || action < 0 || action >= m_actions.size() || isRowBusy(source) || isRowLocked(source)) return;
    const RowAction &spec = m_actions.at(action);
    if (spec.shown && !spec.shown(source)) return;
    if (!ActionRunner::permit(this, spec.permission, spec.refusalLabel)) return;
    if (spec.run) spec.run(source);
}

QRect ListScreen::rowActionRect(int proxyRow, int action) const
{
    if (!m_actionsDelegate) return {};
    const QRect cell = m_table->visualRect(m_proxy->index(proxyRow, m_actionsColumn));
    return m_actionsDelegate->buttonRect(cell, action, m_table->layoutDirection());
}

QCoro::Task<ActionRunner::Outcome> ListScreen::runRowWork(int sourceRow, ActionRunner::Options options,
                                                          ActionRunner::Work work)
{
    // A persistent index follows its row while the work runs: if row 5 is busy and a row is
    // inserted above it, the mark moves to row 6.
    const QPersistentModelIndex row(m_model->index(sourceRow, 0));
    QPointer<ListScreen> self(this);
    std::function<void(bool)> outer = options.busy;
    // Wraps the caller's busy callback instead of replacing it. The screen may be gone when the
    // work ends, so its part is skipped through the QPointer while the caller's callback still
    // runs.
    options.busy = [self, row, outer](bool busy) {
        if (self) {
            if (busy)
                self->m_busyRows.append(row);
            else
                self->m_busyRows.removeAll(row);
            self->m_table->viewport()->update();
        }
        if (outer) outer(busy);
    };
    co_return co_await ActionRunner::run(this, std::move(options), std::move(work));
}

// A row removed during its work leaves an invalid index in the list, which must not match any row.
bool ListScreen::isRowBusy(int sourceRow) const
{
    for (const QPersistentModelIndex &row : m_busyRows)
        if (row.isValid() && row.row() == sourceRow) return true;
    return false;
}

bool ListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::FontChange) fitRowHeight();
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape is swallowed only when clearSearch reports that it did something; otherwise it
        // travels on to the base class.
        if (key->key() == Qt::Key_Escape && m_filterBar && m_filterBar->clearSearch()) return true;
        if (watched == m_table && key->modifiers() == Qt::NoModifier) {
            // Without a current row this is -1 and the key passes on. With one, the key is
            // consumed even if the action is missing or refused.
            const int row = m_table->currentIndex().row();
            if (row >= 0 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                triggerRowAction(row, actionOfRole(ActionRole::Main));
                return true;
            }
            if (row >= 0 && key->key() == Qt::Key_Delete) {
                triggerRowAction(row, actionOfRole(ActionRole::Delete));
                return true;
            }
        }
    }
    return ScreenFrame::eventFilter(watched, event);
}

void ListScreen::showEvent(QShowEvent *event)
{
    ScreenFrame::showEvent(event);
    fitRowHeight(); // in the font the style sheet gave the table
    // Focus is placed on the first show only, so coming back to the screen leaves it where the
    // user had it.
    if (m_focusedOnce) return;
    m_focusedOnce = true;
    // Waits for the event loop to come round after the show; with this as context the call is
    // dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_filterBar && m_filterBar->searchField())
            m_filterBar->searchField()->setFocus();
        else
            m_table->setFocus();
        if (!m_table->currentIndex().isValid() && m_proxy->rowCount() > 0)
            m_table->setCurrentIndex(m_proxy->index(0, 0));
    });
}
