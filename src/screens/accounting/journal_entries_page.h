#pragma once
// Screen "دفتر اليومية العامة": every journal entry of the accounting store as a card (its
// day, reference and statement, the edit and delete buttons of a manual entry, then its
// lines), limited to a range of days; print of the range; edit and delete of manual entries.
// Up and Down move from entry to entry, Enter edits the current entry and Delete deletes it.
#include "models/accounting_models.h"
#include "tables/journal_cards_model.h"
#include "widgets/kit/report_screen.h"

#include <QCoroTask>
#include <QDate>
#include <QFont>
#include <QIcon>
#include <QStyledItemDelegate>
#include <optional>

class AccountingProvider;
class FilterBar;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

// One journal entry drawn as a card: its day and reference, the edit and delete buttons of a
// manual entry, its statement, then a table of its lines (account with the memo under it,
// debit in green, credit in red). Drawn, not built of widgets, so that a journal of 50,000
// lines scrolls as quickly as a short one; the card's height follows its count of lines.
class JournalCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Action { Edit, Delete };
    static constexpr int maxCardWidth = 700;

    explicit JournalCardDelegate(const JournalCardsModel *model, QObject *parent = nullptr);

    // One text as drawn: where, in which font and colour, and whether it had to be cut.
    struct Piece
    {
        QRect rect;
        QString text; // what is drawn (elided when it does not fit)
        QString full; // the whole text
        QFont font;
        QColor colour;
        Qt::Alignment alignment;
        bool elided() const { return text != full; }
    };
    // The texts of a card, in reading order: the day, the reference, the statement, the
    // three column titles, then per line its account, memo (when it has one), debit, credit.
    QList<Piece> pieces(const QStyleOptionViewItem &option, int row) const;
    // Where an action's button stands on the card of `row` drawn in `itemRect`; empty when
    // the entry does not offer it.
    QRect buttonRect(const QRect &itemRect, int row, Action action, Qt::LayoutDirection direction) const;
    // The white card inside the item's rectangle.
    static QRect cardRect(const QRect &itemRect);
    // The item's height for an entry's lines (with or without a memo).
    static int height(int lines, int memoLines);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void triggered(int row, JournalCardDelegate::Action action);

private:
    int actionAt(const QRect &itemRect, int row, const QPoint &pos, Qt::LayoutDirection direction) const;

    const JournalCardsModel *m_model;
    QFont m_dayFont, m_smallFont, m_textFont, m_titleFont, m_memoFont;
    QIcon m_editIcon, m_deleteIcon;
};

class JournalEntriesPage : public ReportScreen
{
    Q_OBJECT
public:
    explicit JournalEntriesPage(AccountingProvider *accounting, QWidget *parent = nullptr);

    std::optional<QDate> fromDate() const;
    std::optional<QDate> toDate() const;
    void setRange(const std::optional<QDate> &from, const std::optional<QDate> &to);
    bool isInDateRange(const QString &dateText) const;
    // The entries of the range, in the journal's order (one card each).
    QList<JournalEntry> visibleEntries() const { return m_model.visibleEntries(); }
    const JournalEntry &entryOfRow(int row) const { return m_model.entry(row); }
    // The card of an entry, -1 when it is not shown.
    int rowOfEntry(const QString &entryId) const { return m_model.rowOfEntry(entryId); }

    QListView *view() const { return m_view; }
    const JournalCardsModel &cards() const { return m_model; }
    JournalCardDelegate *cardDelegate() const { return m_delegate; }
    FilterBar *filterBar() const { return m_filters; }
    QLabel *emptyLabel() const { return m_empty; }
    QToolButton *printButton() const { return m_print; }
    QPushButton *showAllButton() const { return m_showAll; }
    QCoro::Task<void> printJournal();
    // The card's buttons, as a click on them does (permission first).
    void triggerAction(int row, JournalCardDelegate::Action action);
    void editEntry(int row);
    QCoro::Task<void> confirmDelete(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showJournal();
    void rangeChanged();

    QPointer<AccountingProvider> m_store;
    JournalCardsModel m_model;
    JournalCardDelegate *m_delegate = nullptr;
    FilterBar *m_filters = nullptr;
    QStackedWidget *m_stack = nullptr;
    QListView *m_view = nullptr;
    QWidget *m_emptyPage = nullptr;
    QLabel *m_empty = nullptr;
    QToolButton *m_print = nullptr;
    QPushButton *m_showAll = nullptr;
    QString m_busyDelete; // the entry being deleted
    bool m_focusedOnce = false;
};
