/*
 * Fetches the trial balance when the page is built and shows it as a table closed by a totals
 * line, or a label in its place when there is nothing to show. load() runs the fetch through the
 * base screen and hands the rows to show(), which decides between the label and the table and adds
 * an explanatory card when the totals do not agree. Both work on the stack set as the body, so the
 * widgets must be in place before the first load. Printing fetches its own rows and does not use
 * the table's.
 */
#include "screens/accounting/trial_balance_page.h"

#include "domain/money.h"
#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "services/reports/accounting_reports.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/imbalance_card.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/kit/white_card.h"
#include "widgets/theme.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
using Line = TrialBalancePage::Line;

// The totals row stands out: bold on light grey.
class TotalsRowDelegate : public RecordItemDelegate
{
public:
    TotalsRowDelegate(const RecordTableModel<Line> *model, QObject *parent) : RecordItemDelegate(parent), m_model(model)
    {}

protected:
    // The base fills the option first; the bold font and grey background are then laid over its
    // result, and would be overwritten in the reverse order.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        RecordItemDelegate::initStyleOption(option, index);
        // The row is checked against the model's count before record() is asked for it.
        if (index.row() < m_model->rowCount() && m_model->record(index.row()).total) {
            option->font.setBold(true);
            option->backgroundBrush = QColor(Palette::shade);
        }
    }

private:
    const RecordTableModel<Line> *m_model;
};

// Debit and credit arrive as finished text in `shown`, so the columns do no formatting. Their
// colours depend on the column alone, not on the amount.
QList<RecordColumn<Line>> trialBalanceColumns()
{
    return {
        {.title = QStringLiteral("كود"), .display = [](const Line &l) { return l.shown.code; }},
        {.title = QStringLiteral("اسم الحساب"), .display = [](const Line &l) { return l.shown.name; }},
        {.title = QStringLiteral("مدين"),
         .display = [](const Line &l) { return l.shown.debit; },
         .color = [](const Line &) { return std::optional<Rgb>(CellColour::green); }},
        {.title = QStringLiteral("دائن"),
         .display = [](const Line &l) { return l.shown.credit; },
         .color = [](const Line &) { return std::optional<Rgb>(CellColour::red); }},
    };
}
} // namespace

TrialBalancePage::TrialBalancePage(AccountingProvider *accounting, QWidget *parent)
    : ReportScreen(QStringLiteral("ميزان المراجعة"), Variant::Standard, parent), m_store(accounting),
      m_model(trialBalanceColumns())
{
    setObjectName(QStringLiteral("TrialBalancePage"));
    BackButton::closesScreen(this);
    m_print = addPrintButton(QStringLiteral("طباعة ميزان المراجعة"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // anyone awaiting it.
    connect(m_print, &QToolButton::clicked, this, [this] { printTrialBalance(); });

    auto *body = new QStackedWidget(this);
    m_empty = new QLabel(QStringLiteral("لا توجد أرصدة حالياً"), body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Theme::font(18, true));
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::divider)));
    m_cardFrame = WhiteCard::create(nullptr, 700);
    m_table = new QTableView(m_cardFrame);
    m_table->setObjectName(QStringLiteral("TrialBalanceTable"));
    m_table->setModel(&m_model);
    // The delegate needs the model itself to read the `total` flag, which is not among the
    // displayed columns. The table is its parent because a view does not own its delegate.
    m_table->setItemDelegate(new TotalsRowDelegate(&m_model, m_table));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; font-weight: bold; }")
            .arg(Palette::css(Palette::withAlpha(Palette::brandOrange, 38))));
    // The table takes the card's height and the card the page's; the page scrolls only when
    // the window is too short for the table and the imbalance card together.
    m_table->setMinimumHeight(160);
    static_cast<QVBoxLayout *>(m_cardFrame->layout())->addWidget(m_table, 1);
    m_content = WhiteCard::inScrollingPage(m_cardFrame);
    // A widget with an alignment in a layout gets no more than its size hint; clearing it lets the
    // card fill the page. This has to follow inScrollingPage(), which gives the card the parent
    // whose layout is changed here.
    if (QLayout *page = m_cardFrame->parentWidget()->layout()) page->setAlignment(m_cardFrame, Qt::Alignment());
    body->addWidget(m_empty);
    body->addWidget(m_content);
    setBody(body);
    setFocusProxy(m_table);
    // Comes last because the coroutine starts running inside this call, and its later steps use
    // the body, the label and the table.
    load();
}

// Returns null when TrialBalance::imbalance finds no difference to report. Otherwise the new card
// has no parent yet, and the caller has to place it in a layout.
QFrame *TrialBalancePage::buildDetailedError(double debitTotal, double creditTotal)
{
    const std::optional<TrialBalance::Imbalance> imbalance = TrialBalance::imbalance(debitTotal, creditTotal);
    if (!imbalance) return nullptr;
    namespace Card = TrialBalance::Card;
    return ImbalanceCard::create({Card::title(), Card::explanation(), QStringLiteral("قيمة الخطأ (الفرق):"),
                                  imbalance->amountText(), Card::sideText(*imbalance), Card::suggestion(*imbalance)});
}

QCoro::Task<void> TrialBalancePage::load()
{
    // The page can be closed while the fetch is pending, so `self` is tested after the await
    // before any member is touched.
    QPointer<TrialBalancePage> self(this);
    QPointer<AccountingProvider> store(m_store);
    // The list is shared by this coroutine and the fetch, so it lives as long as either still
    // holds it.
    auto rows = std::make_shared<QList<TrialBalance::Row>>();
    Fetch fetch = [store, rows]() -> QCoro::Task<void> { *rows = co_await store->getTrialBalance(); };
    const LoadOutcome outcome = co_await runLoad(std::move(fetch));
    if (!self || outcome == LoadOutcome::Dropped) co_return;
    if (outcome == LoadOutcome::Failed) {
        // An unreachable server is no empty ledger: the notice says so, with a retry.
        static_cast<QStackedWidget *>(body())->setCurrentWidget(m_empty);
        // The label would otherwise still state that there are no balances, which a failed fetch
        // cannot know.
        m_empty->clear();
        co_return;
    }
    show(*rows);
}

void TrialBalancePage::show(const QList<TrialBalance::Row> &rows)
{
    auto *stack = static_cast<QStackedWidget *>(body());
    // The imbalance card of an earlier result goes first, on every path; otherwise a reload would
    // add a second card below it or leave one beside balanced totals. Deleting a widget also takes
    // it out of its layout.
    delete m_card;
    m_card = nullptr;
    if (rows.isEmpty()) {
        m_model.setRecords({});
        m_empty->setText(QStringLiteral("لا توجد أرصدة حالياً"));
        stack->setCurrentWidget(m_empty);
        return;
    }
    // An amount that is no number is named in the failure notice rather than shown as 0.
    if (const std::optional<FormatException> unreadable = TrialBalance::firstUnreadable(rows)) {
        setLoadFailure(errorText(*unreadable));
        m_empty->clear();
        stack->setCurrentWidget(m_empty);
        return;
    }
    QList<Line> lines;
    for (const TrialBalance::Row &row : rows)
        lines.append(Line{TrialBalance::shownRow(row)});
    // The totals are taken from the fetched rows, not from the text in the table, and the same two
    // figures feed both the last line and the imbalance check.
    const TrialBalance::Amounts totals = TrialBalance::totals(rows);
    // The closing `true` marks this line for TotalsRowDelegate. Two fetched rows thus give three
    // records, with the one at index 2 drawn bold.
    lines.append(Line{{QString(), QStringLiteral("الإجمالي"), Money::signedFixed(totals.debit, 2),
                       Money::signedFixed(totals.credit, 2)},
                      true});
    m_model.setRecords(lines);
    if (QFrame *card = buildDetailedError(totals.debit, totals.credit)) {
        m_card = card;
        // The card lands below the table, which was added to this layout first and takes the spare
        // height through its stretch of 1.
        m_cardFrame->layout()->addWidget(card);
    }
    stack->setCurrentWidget(m_content);
}

// The printout asks for the trial balance again, so that it holds the ledger as it is now.
QCoro::Task<void> TrialBalancePage::printTrialBalance()
{
    QPointer<AccountingProvider> store(m_store);
    // The closure holds the provider rather than the page. The rows go to the report as fetched,
    // since the table's model holds formatted text and an extra totals line.
    MakePdf makePdf = [store]() -> QCoro::Task<QByteArray> {
        const QList<TrialBalance::Row> rows = co_await store->getTrialBalance();
        co_return co_await AccountingReports::generateTrialBalancePdf(rows);
    };
    co_await printDocument(m_print, QStringLiteral("trial_balance"), QStringLiteral("خطأ في طباعة التقرير: "),
                           std::move(makePdf));
}
