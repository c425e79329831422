#pragma once
// The list screen every register and document list derives from: the working-screen frame,
// a row of buttons, the filter bar, a table over a RecordFilterProxy, row actions drawn in
// one column, a text for the empty list and a footer for totals.
//
//   class ThingsPage : public ListScreen {
//       ThingsPage() : ListScreen("العنوان") {
//           setModel(m_model);                       // a RecordTableModel<Thing>
//           addButton({.text = "إضافة", .icon = "plus", .permission = Permissions::addThing,
//                      .refusalLabel = "إضافة شيء", .run = [this] { add(); }});
//           addSearch("بحث...", {0, 1});
//           setRowActions(3, {{.icon = "pencil", .role = ActionRole::Main, ..., .run = ...},
//                             {.icon = "trash-2", .role = ActionRole::Delete, ...}});
//       }
//   };
//
// Keyboard: the search field (or else the table) has the focus on open; the search filters
// as typed and Escape empties it; Enter on a row runs its main action, Delete its delete
// action. A guarded button or action asks its permission (ActionRunner::permit) before it
// runs; while a row's request runs (runRowWork) its actions are greyed and ignored.
#include "widgets/kit/action_runner.h"
#include "widgets/screen_frame.h"

#include <QColor>
#include <QList>
#include <QPersistentModelIndex>
#include <QSet>
#include <functional>

class FilterBar;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableView;
class RecordFilterProxy;
class RowActionsDelegate;

class ListScreen : public ScreenFrame
{
    Q_OBJECT
public:
    enum class ActionRole { Other, Main, Delete };

    struct Button
    {
        QString text;
        QString icon{};
        QString kind = QStringLiteral("primary"); // the style sheet's button kinds
        QString permission{}; // empty: not guarded
        QString refusalLabel{};
        std::function<void()> run{};
        bool fill = false; // shares the bar's whole width with the other filling buttons
    };

    struct RowAction
    {
        QString icon;
        QColor color;
        QString toolTip{};
        ActionRole role = ActionRole::Other;
        QString permission{};
        QString refusalLabel{};
        std::function<void(int sourceRow)> run{};
        // Rows that offer the action (empty: all).
        std::function<bool(int sourceRow)> shown{};
    };

    explicit ListScreen(const QString &title, Variant variant = Variant::Standard, QWidget *parent = nullptr);

    // ---- declarations ----
    // The screen's table model (not owned); the view shows it through proxy().
    void setModel(QAbstractItemModel *model);
    QPushButton *addButton(const Button &button);
    // Row actions drawn in `column` (a column of the model with no text of its own).
    void setRowActions(int column, QList<RowAction> actions);
    // Rows (by source row) that offer no action: a grey lock stands in their actions' place.
    void setRowLock(std::function<bool(int sourceRow)> isLocked);
    bool isRowLocked(int sourceRow) const { return m_rowLock && m_rowLock(sourceRow); }
    void addSearch(const QString &placeholder, QList<int> columns);
    // Two day fields filtering `column`; with `bothOrNone` the range applies only once both
    // days are chosen.
    void addDateRange(int column, const QString &fromLabel = QStringLiteral("من تاريخ"),
                      const QString &toLabel = QStringLiteral("إلى تاريخ"), bool bothOrNone = false);
    void addChoice(const QString &label, int column, const QStringList &options,
                   const QString &allText = QStringLiteral("الكل"));
    // Sorting by a click on a column title (off unless asked for).
    void setSortable(bool sortable);
    // Shown instead of the table while the model has no rows.
    void setEmptyText(const QString &text);
    // A line icon above the empty text, in the text's colour.
    void setEmptyIcon(const QString &icon, int size = 48);
    // With `filtered`, the empty text also shows while the filters leave no row.
    void setEmptyWhenFilteredOut(bool filtered);
    // A spinner in place of the table (the buttons and filters stay usable).
    void setListLoading(bool loading);
    bool isListLoading() const { return m_listLoading; }
    // The footer under the table (hidden until something is added to it).
    QHBoxLayout *footer();

    // ---- parts ----
    QTableView *table() const { return m_table; }
    RecordFilterProxy *proxy() const { return m_proxy; }
    FilterBar *filterBar();
    QLabel *emptyLabel() const { return m_empty; }
    QLabel *emptyIconLabel() const { return m_emptyIcon; }
    QWidget *buttonRow() const { return m_buttons; }
    RowActionsDelegate *rowActionsDelegate() const { return m_actionsDelegate; }

    // ---- rows ----
    // Runs row action `action` on a row of the table as a click would (permission first).
    void triggerRowAction(int proxyRow, int action);
    // Where a row's action is drawn, in the table viewport's coordinates.
    QRect rowActionRect(int proxyRow, int action) const;
    // Runs a request for a row through the action runner with the row's actions greyed.
    QCoro::Task<ActionRunner::Outcome> runRowWork(int sourceRow, ActionRunner::Options options,
                                                  ActionRunner::Work work);
    bool isRowBusy(int sourceRow) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateEmpty();
    void fitRowHeight();
    void applyDates();
    int actionOfRole(ActionRole role) const;

    static constexpr int kRowHeight = 40; // a row of one line
    QAbstractItemModel *m_model = nullptr;
    RecordFilterProxy *m_proxy;
    QWidget *m_buttons;
    QHBoxLayout *m_buttonLayout;
    FilterBar *m_filterBar = nullptr;
    QStackedWidget *m_stack;
    QTableView *m_table;
    QLabel *m_empty;
    QWidget *m_emptyPage = nullptr; // the empty text with its icon, once it has one
    QLabel *m_emptyIcon = nullptr;
    QWidget *m_footer;
    QHBoxLayout *m_footerLayout;
    QList<RowAction> m_actions;
    int m_actionsColumn = -1;
    RowActionsDelegate *m_actionsDelegate = nullptr;
    bool m_datesBothOrNone = false;
    bool m_emptyWhenFilteredOut = false;
    bool m_listLoading = false;
    QWidget *m_listSpinner = nullptr;
    bool m_focusedOnce = false;
    QList<QPersistentModelIndex> m_busyRows;
    std::function<bool(int)> m_rowLock;
};
