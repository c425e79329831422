#pragma once
// Screen "دفتر اليومية العامة": every journal entry of the accounting store, one row per
// line (the entry's day, reference and statement on its first line), limited to a range of
// days; print of the range; edit and delete of manual entries.
#include "models/accounting_models.h"
#include "screens/accounting/accounting_page.h"
#include "tables/record_table_model.h"

#include <QCoroTask>
#include <QDate>
#include <optional>

class AccountingProvider;
class FilterBar;
class QPushButton;
class QToolButton;

class JournalEntriesPage : public ListScreen
{
    Q_OBJECT
public:
    explicit JournalEntriesPage(QWidget *parent = nullptr);

    enum Column { Day, Reference, Statement, AccountName, Debit, Credit, Actions };
    enum RowAction { Edit, Delete };

    struct Line
    {
        int entry = 0; // in the store's journal as shown
        int line = -1; // -1: an entry without lines
    };

    std::optional<QDate> fromDate() const;
    std::optional<QDate> toDate() const;
    void setRange(const std::optional<QDate> &from, const std::optional<QDate> &to);
    bool isInDateRange(const QString &dateText) const;
    // The entries of the range, in the journal's order.
    QList<JournalEntry> visibleEntries() const;
    const JournalEntry &entryOfRow(int sourceRow) const;
    // The first table row of an entry, -1 when it is not shown.
    int rowOfEntry(const QString &entryId) const;

    QToolButton *printButton() const { return m_print; }
    QPushButton *showAllButton() const { return m_showAll; }
    QCoro::Task<void> printJournal();
    void editEntry(int sourceRow);
    QCoro::Task<void> confirmDelete(int sourceRow);

private:
    static QList<RecordColumn<Line>> journalColumns(const JournalEntriesPage *page);
    void showJournal();
    void rangeChanged();

    QPointer<AccountingProvider> m_store;
    QList<JournalEntry> m_entries;
    QList<Account> m_accounts;
    RecordTableModel<Line> m_model;
    FilterBar *m_filters = nullptr;
    QToolButton *m_print = nullptr;
    QPushButton *m_showAll = nullptr;
    QString m_busyDelete; // the entry being deleted
};
