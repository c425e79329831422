#pragma once
// The general journal as cards: one row per entry of the chosen range of days, in the
// journal's order. Each entry's day is read once per journal, so that a change of range
// compares days and resets the rows, whatever the length of the journal; the texts of a
// card are made when it is drawn.
#include "domain/journal_rules.h"
#include "models/accounting_models.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

class JournalCardsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    struct Line
    {
        QString account; // the account's name as the journal names it
        std::optional<QString> memo; // "(memo)" under it, when the line has a memo
        QString debit; // as the printout writes it: signed, "-" for zero
        QString credit;
        // The account's cell as one text: the name, then a line break and the memo.
        QString accountText() const { return memo ? account + QLatin1Char('\n') + *memo : account; }
    };
    struct Card
    {
        QString day; // "التاريخ: ", a left-to-right mark and the entry's day
        QString reference; // "المرجع: " and the reference, or "بدون"
        QString statement; // "البيان: " and the description
        bool editable = false; // offers the edit button
        bool deletable = false; // offers the delete button
        QList<Line> lines;
    };

    // A new journal (one reset); the range stays.
    void setJournal(QList<JournalEntry> entries, const QList<Account> &accounts);
    // The range of days shown, both bounds included (one reset).
    void setRange(const std::optional<QDate> &from, const std::optional<QDate> &to);
    std::optional<QDate> from() const { return m_from; }
    std::optional<QDate> to() const { return m_to; }

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the card's day text; the accessible text: its head and statement.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const QList<JournalEntry> &journal() const { return m_entries; }
    const JournalEntry &entry(int row) const { return m_entries.at(m_visible.at(size_t(row))); }
    Card card(int row) const;
    // How many lines a card holds, and how many of them carry a memo (its height).
    struct Shape
    {
        int lines = 0;
        int memos = 0;
    };
    Shape shape(int row) const { return m_shapes[size_t(m_visible[size_t(row)])]; }
    // The row of an entry, -1 when it is not shown.
    int rowOfEntry(const QString &entryId) const;
    // The entries shown, in the journal's order.
    QList<JournalEntry> visibleEntries() const;

private:
    void choose();

    QList<JournalEntry> m_entries;
    QList<Account> m_accounts;
    JournalRules::AccountNames m_names;
    std::vector<QDate> m_days; // per entry of the journal, once a range needs them
    std::vector<Shape> m_shapes;
    std::vector<int> m_visible; // the journal's indexes of the shown entries
    std::optional<QDate> m_from, m_to;
};
