#include "tables/journal_cards_model.h"

#include "domain/accounting_rules.h"
#include "domain/list_filters.h"
#include "domain/money.h"

#include <QThreadPool>
#include <utility>

namespace {
// The mark keeps the day's digits in year-month-day order after the Arabic label: without it
// the bidirectional layout takes them for Arabic numbers and shows "07-03-2025".
QString journalCardDay(const JournalEntry &e)
{
    return QStringLiteral("التاريخ: ") + QChar(Money::leftToRightMark) + Filters::dayText(e.date);
}
} // namespace

void JournalCardsModel::setJournal(QList<JournalEntry> entries, const QList<Account> &accounts)
{
    beginResetModel();
    QList<JournalEntry> replaced = std::exchange(m_entries, std::move(entries));
    // A reload brings the same chart back nearly always: comparing it costs less than
    // indexing it again.
    if (accounts != m_accounts) {
        m_accounts = accounts;
        m_names = JournalRules::AccountNames(accounts);
    }
    m_days.clear();
    m_shapes.clear();
    m_shapes.reserve(size_t(m_entries.size()));
    for (const JournalEntry &e : std::as_const(m_entries)) {
        Shape shape{int(e.items.size()), 0};
        for (const JournalItem &item : e.items)
            if (item.memo) ++shape.memos;
        m_shapes.push_back(shape);
    }
    choose();
    endResetModel();
    // The model usually holds the old journal's last reference; freeing tens of thousands of
    // entries takes longer than showing the new ones.
    if (replaced.size() >= 2000)
        QThreadPool::globalInstance()->start([replaced = std::move(replaced)]() mutable { replaced = {}; });
}

void JournalCardsModel::setRange(const std::optional<QDate> &from, const std::optional<QDate> &to)
{
    beginResetModel();
    m_from = from;
    m_to = to;
    choose();
    endResetModel();
}

void JournalCardsModel::choose()
{
    const size_t count = size_t(m_entries.size());
    m_visible.clear();
    m_visible.reserve(count);
    if (!m_from && !m_to) {
        for (size_t i = 0; i < count; ++i)
            m_visible.push_back(int(i));
        return;
    }
    // The days are read when a range first needs them, once per journal.
    if (m_days.size() != count) {
        m_days.reserve(count);
        for (const JournalEntry &e : std::as_const(m_entries))
            m_days.push_back(JournalRules::dayKey(e.date));
    }
    for (size_t i = 0; i < count; ++i)
        if (JournalRules::isDayInRange(m_days[i], m_from, m_to)) m_visible.push_back(int(i));
}

int JournalCardsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant JournalCardsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    if (role == Qt::DisplayRole) return journalCardDay(entry(index.row()));
    if (role == Qt::AccessibleTextRole) {
        const Card c = card(index.row());
        return c.day + QLatin1Char(' ') + c.reference + QLatin1Char(' ') + c.statement;
    }
    return {};
}

JournalCardsModel::Card JournalCardsModel::card(int row) const
{
    const JournalEntry &e = entry(row);
    Card c;
    c.day = journalCardDay(e);
    c.reference = QStringLiteral("المرجع: ") + e.referenceId.value_or(QStringLiteral("بدون"));
    c.statement = QStringLiteral("البيان: ") + e.description;
    c.editable = AccountingRules::isEditableEntry(e);
    c.deletable = AccountingRules::isManualEntry(e);
    c.lines.reserve(e.items.size());
    for (const JournalItem &item : e.items) {
        Line line{m_names.lineAccount(item.accountId), std::nullopt, Money::amountCell(item.debit),
                  Money::amountCell(item.credit)};
        if (item.memo) line.memo = QLatin1Char('(') + *item.memo + QLatin1Char(')');
        c.lines.append(line);
    }
    return c;
}

int JournalCardsModel::rowOfEntry(const QString &entryId) const
{
    for (size_t row = 0; row < m_visible.size(); ++row)
        if (m_entries.at(m_visible[row]).id == entryId) return int(row);
    return -1;
}

QList<JournalEntry> JournalCardsModel::visibleEntries() const
{
    QList<JournalEntry> out;
    out.reserve(qsizetype(m_visible.size()));
    for (const int i : m_visible)
        out.append(m_entries.at(i));
    return out;
}
