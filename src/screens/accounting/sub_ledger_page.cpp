/*
 * Lists client accounts and supplier accounts in two tables with a total above each, and opens an
 * account's statement on a click or activation. The constructor builds both groups, then fills
 * them through rebuild(), which runs again whenever the provider reports a change. One pass over
 * the journal yields the balances that both groups draw on, and show() moves each group's figures
 * into its model, total label and stack. Rows hold copies of the accounts, so a statement is
 * opened by account id through the navigator.
 */
#include "screens/accounting/sub_ledger_page.h"

#include "domain/money.h"
#include "providers/accounting_provider.h"
#include "screens/accounting/general_ledger_page.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/coloured_label.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/kit/white_card.h"
#include "widgets/navigator.h"
#include "widgets/theme.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>

namespace {
using Entry = SubLedgerPage::Entry;

QList<RecordColumn<Entry>> entryColumns()
{
    return {
        {.title = QStringLiteral("الحساب"),
         .display = [](const Entry &e) { return e.account.name + QStringLiteral("\nكود: ") + e.account.code; },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter},
        {.title = QStringLiteral("الرصيد"),
         .display = [](const Entry &e) { return Money::signedFixed(e.balance, 2); },
         .color =
             [](const Entry &e) {
                 // Zero counts as positive: a balance of 0 is drawn in the success colour, -0.01
                 // in the error colour.
                 return std::optional<Rgb>(e.balance >= 0 ? Palette::successDark : Palette::errorDark);
             },
         .icon = [](const Entry &) { return QStringLiteral("chevron-left"); },
         .iconColor = Palette::faint,
         .bold = true},
    };
}
} // namespace

SubLedgerPage::SubLedgerPage(AccountingProvider *accounting, QWidget *parent)
    : ScreenFrame(QStringLiteral("دفتر الأستاذ الفرعي"), Variant::Standard, parent), m_store(accounting)
{
    setObjectName(QStringLiteral("SubLedgerPage"));
    BackButton::closesScreen(this);
    auto *holder = new QWidget;
    holder->setMaximumWidth(1200);
    m_groups = new QBoxLayout(QBoxLayout::LeftToRight, holder);
    m_groups->setContentsMargins(16, 16, 16, 16);
    m_groups->setSpacing(16);
    // Both groups must exist before rebuild() runs at the end of the constructor, because show()
    // writes straight into their models, labels and stacks.
    m_clients = buildGroup(QStringLiteral("حسابات العملاء الفرعية"), Theme::blue);
    m_suppliers = buildGroup(QStringLiteral("حسابات الموردين الفرعية"), Theme::brandOrange);
    m_groups->addWidget(m_clients.card, 1);
    m_groups->addWidget(m_suppliers.card, 1);
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(holder, 1);
    setBody(page);

    // The loading check captures a guarded pointer of its own, so it answers false once the
    // provider is gone instead of reading a deleted object.
    QPointer<AccountingProvider> store = m_store;
    bindStore(store.data(), [store] { return store && store->isLoading(); });
    connect(store, &AccountingProvider::changed, this, &SubLedgerPage::rebuild);
    setFocusProxy(m_clients.table);
    rebuild();
}

SubLedgerPage::Group SubLedgerPage::buildGroup(const QString &title, const QColor &colour)
{
    Group group;
    group.card = WhiteCard::create(nullptr, 1200);
    // The cast is unchecked: it relies on WhiteCard::create giving the card a vertical layout.
    auto *layout = static_cast<QVBoxLayout *>(group.card->layout());
    auto *band = new QFrame;
    QColor tint = colour;
    tint.setAlphaF(0.1);
    // The name must include alpha; the plain #RRGGBB form would drop the 0.1 and paint the band in
    // the full colour of its text.
    band->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(tint.name(QColor::HexArgb)));
    auto *head = new QHBoxLayout(band);
    head->addWidget(ColouredLabel::create(title, colour, 16, true), 1);
    group.total = ColouredLabel::create(QString(), colour, 16, true);
    group.total->setWordWrap(false);
    head->addWidget(group.total);
    layout->addWidget(band);
    group.stack = new QStackedWidget;
    group.model = new RecordTableModel<Entry>(entryColumns(), this);
    group.table = new QTableView;
    // A view does not take ownership of its delegate, so the table is made its parent.
    group.table->setItemDelegate(new RecordItemDelegate(group.table));
    group.table->setModel(group.model);
    group.table->verticalHeader()->hide();
    group.table->horizontalHeader()->hide();
    group.table->verticalHeader()->setDefaultSectionSize(56);
    group.table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    group.table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // The balance column is as wide as the rows in sight and a few more need, not every row.
    group.table->horizontalHeader()->setResizeContentsPrecision(50);
    group.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    group.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    group.table->setSelectionMode(QAbstractItemView::SingleSelection);
    group.table->setShowGrid(false);
    // Tab then leaves the table for the next widget instead of walking through its cells.
    group.table->setTabKeyNavigation(false);
    // The handlers capture the model pointer by value, since `group` is a local that is gone once
    // this method returns.
    RecordTableModel<Entry> *model = group.model;
    // A click or Enter opens the row's statement.
    connect(group.table, &QTableView::activated, this,
            [this, model](const QModelIndex &index) { openStatement(model->record(index.row()).account.id); });
    connect(group.table, &QTableView::clicked, this,
            [this, model](const QModelIndex &index) { openStatement(model->record(index.row()).account.id); });
    auto *empty = ColouredLabel::create(QStringLiteral("لا توجد حسابات فرعية مسجلة"), QColor(Palette::faint), 14);
    empty->setAlignment(Qt::AlignCenter);
    // The order matters: show() picks page 0 for the table and page 1 for the empty message.
    group.stack->addWidget(group.table);
    group.stack->addWidget(empty);
    layout->addWidget(group.stack, 1);
    return group;
}

void SubLedgerPage::rebuild()
{
    // While the provider is loading, the rows already on screen stay; they are replaced at the
    // next change signal that finds it idle.
    if (!m_store || m_store->isLoading()) return;
    const QHash<QString, double> balances =
        SubLedger::individualBalances(m_store->accounts(), m_store->journalEntries());
    show(m_clients, SubLedger::clients(m_store->accounts(), balances));
    show(m_suppliers, SubLedger::suppliers(m_store->accounts(), balances));
}

void SubLedgerPage::show(Group &group, const SubLedger::Group &figures)
{
    QList<Entry> entries;
    // Accounts and balances are paired by position; value(i) yields 0 where a balance is absent.
    for (int i = 0; i < figures.accounts.size(); ++i)
        entries.append(Entry{figures.accounts.at(i), figures.balances.value(i)});
    group.model->setRecords(entries);
    group.total->setText(QStringLiteral("الإجمالي: ") + Money::signedFixed(figures.total, 2));
    group.stack->setCurrentIndex(entries.isEmpty() ? 1 : 0);
}

// Does nothing without a navigator or when another screen is current, so the second of two signals
// from one click finds the statement on top and stops.
void SubLedgerPage::openStatement(const QString &accountId)
{
    // A click may also count as an activation: open one statement only.
    if (Navigator *nav = Navigator::of(this); nav && nav->current() == this)
        nav->push(new GeneralLedgerPage(m_store, accountId));
}

bool SubLedgerPage::sideBySide() const
{
    return m_groups->direction() == QBoxLayout::LeftToRight || m_groups->direction() == QBoxLayout::RightToLeft;
}

void SubLedgerPage::resizeEvent(QResizeEvent *event)
{
    ScreenFrame::resizeEvent(event);
    // The limit itself stacks the groups: 700 pixels gives one above the other, 701 side by side.
    // width() already holds the new size here.
    m_groups->setDirection(width() > 700 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}
