/*
 * Shows the movements of one chosen account with its totals above them. The chooser,
 * chooseAccount() and the provider's changed signal all end in rebuild(), which refills the
 * chooser, the rows and the three totals from the provider's current data. The chosen id is the
 * state that carries over from one rebuild to the next; what is shown is derived from it.
 */
#include "screens/accounting/general_ledger_page.h"

#include "domain/money.h"
#include "providers/accounting_provider.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/coloured_label.h"
#include "widgets/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
using Row = Ledger::Row;

// The entries follow the order of the Column enum, from Day to Balance, and must be moved together
// with it.
QList<RecordColumn<Row>> ledgerColumns()
{
    return {
        {.title = QStringLiteral("التاريخ"), .display = [](const Row &r) { return r.day(); }},
        {.title = QStringLiteral("البيان"),
         .display = [](const Row &r) { return r.statement(); },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter},
        {.title = QStringLiteral("مدين"),
         .display = [](const Row &r) { return Money::amountCell(r.debit); },
         .color = [](const Row &) { return std::optional<Rgb>(CellColour::green); }},
        {.title = QStringLiteral("دائن"),
         .display = [](const Row &r) { return Money::amountCell(r.credit); },
         .color = [](const Row &) { return std::optional<Rgb>(CellColour::red); }},
        {.title = QStringLiteral("الرصيد"),
         .display = [](const Row &r) { return Money::signedFixed(r.balance, 2); },
         .bold = true},
    };
}

// Adds one cell, a caption above a value, and returns the value label, which stays empty until
// rebuild() writes into it.
QLabel *summaryItem(QHBoxLayout *bar, const QString &caption, const QColor &colour, bool bold)
{
    auto *item = new QWidget;
    auto *layout = new QVBoxLayout(item);
    layout->setContentsMargins(16, 4, 16, 4);
    QLabel *title = ColouredLabel::create(caption, QColor(Palette::mutedText), 12, true);
    title->setAlignment(Qt::AlignCenter);
    QLabel *value = ColouredLabel::create(QString(), colour, bold ? 18 : 16, bold);
    value->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addWidget(value);
    // A rule goes before each item except the first, so three items get two rules.
    if (bar->count() > 0) {
        auto *rule = new QFrame;
        rule->setFrameShape(QFrame::VLine);
        bar->addWidget(rule);
    }
    bar->addWidget(item, 1);
    return value;
}
} // namespace

GeneralLedgerPage::GeneralLedgerPage(AccountingProvider *accounting, std::optional<QString> accountId, QWidget *parent)
    : ListScreen(QStringLiteral("دفتر الأستاذ (كشف حساب)"), Variant::Standard, parent), m_store(accounting),
      m_chosen(std::move(accountId)), m_model(ledgerColumns())
{
    setObjectName(QStringLiteral("GeneralLedgerPage"));
    BackButton::closesScreen(this);
    setModel(&m_model);

    m_chooser = new QComboBox(buttonRow());
    m_chooser->setObjectName(QStringLiteral("LedgerAccountChooser"));
    m_chooser->setPlaceholderText(QStringLiteral("اختر الحساب لعرض كشف الحركة"));
    m_chooser->setFixedWidth(500);
    auto *row = static_cast<QHBoxLayout *>(buttonRow()->layout());
    row->insertWidget(0, m_chooser);
    // Inserted at 0 after the chooser, the stretch ends up in front of it and pushes it away from
    // the start of the row.
    row->insertStretch(0, 1);
    buttonRow()->show();
    // activated is sent for the user's choice, not for changes made by code, so refilling the box
    // in rebuild() cannot call back into chooseAccount().
    connect(m_chooser, &QComboBox::activated, this, [this] {
        const QVariant id = m_chooser->currentData();
        if (id.isValid()) chooseAccount(id.toString());
    });

    // The account's totals stand above its statement.
    m_summary = new QWidget(body());
    m_summary->setObjectName(QStringLiteral("LedgerTotals"));
    m_summary->setStyleSheet(QStringLiteral("#LedgerTotals { background: white; border-radius: 10px; }"));
    auto *bar = new QHBoxLayout(m_summary);
    static_cast<QVBoxLayout *>(body()->layout())->insertWidget(1, m_summary);
    m_debit = summaryItem(bar, QStringLiteral("إجمالي المدين"), Theme::success, false);
    m_credit = summaryItem(bar, QStringLiteral("إجمالي الدائن"), Theme::error, false);
    m_balance = summaryItem(bar, QStringLiteral("الرصيد الحالي"), Theme::primary, true);

    QPointer<AccountingProvider> store = m_store;
    bindStore(store.data(), [store] { return store && store->isLoading(); });
    connect(store, &AccountingProvider::changed, this, &GeneralLedgerPage::rebuild);
    setFocusProxy(m_chooser);
    rebuild();
}

void GeneralLedgerPage::chooseAccount(const QString &accountId)
{
    m_chosen = accountId;
    rebuild();
}

void GeneralLedgerPage::rebuild()
{
    if (!m_store) return;
    const QList<Account> offered = Ledger::chooserAccounts(m_store->accounts(), m_chosen);
    {
        // Clearing and filling moves the current index more than once; signals stay blocked until
        // the right item is selected again.
        const QSignalBlocker block(m_chooser);
        m_chooser->clear();
        for (const Account &account : offered)
            m_chooser->addItem(account.code + QStringLiteral(" - ") + account.name, account.id);
        // No choice and an id that is not among the offered accounts both give -1, which leaves
        // the box on its placeholder.
        m_chooser->setCurrentIndex(m_chosen ? m_chooser->findData(*m_chosen) : -1);
    }
    // Without an account the old view, rows and totals must go, or they would stand under a
    // chooser that names none.
    if (!m_chosen) {
        m_view = {};
        m_model.setRecords({});
        setEmptyText(QStringLiteral("يرجى اختيار حساب لعرض البيانات"));
        m_summary->hide();
        return;
    }
    // Built from the provider's full lists each time, so a changed journal is reflected in the
    // rows and the totals alike.
    m_view = Ledger::build(m_store->accounts(), m_store->journalEntries(), *m_chosen);
    setEmptyText(QStringLiteral("لا توجد حركات على هذا الحساب"));
    m_model.setRecords(m_view.rows);
    m_debit->setText(Money::signedFixed(m_view.totalDebit, 2));
    m_credit->setText(Money::signedFixed(m_view.totalCredit, 2));
    m_balance->setText(Money::signedFixed(m_view.currentBalance, 2));
    m_summary->show();
}
