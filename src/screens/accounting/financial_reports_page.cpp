/*
 * Draws four accounting statements, one per tab, and prints them together. The constructor puts a
 * spinner in each tab and starts one coroutine per tab; each reads its statement from the
 * provider, then replaces the spinner with a card or an error text and marks the tab done. The
 * card functions lay out figures that arrive already computed and do no accounting beyond flipping
 * signs for display. Printing reads the four statements again instead of reusing what the tabs
 * show.
 */
#include "screens/accounting/financial_reports_page.h"

#include "domain/money.h"
#include "domain/palette.h"
#include "domain/trial_balance.h"
#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "services/reports/accounting_reports.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/coloured_label.h"
#include "widgets/kit/imbalance_card.h"
#include "widgets/kit/white_card.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <functional>
#include <memory>

namespace {

const QColor kBlack{Palette::darkText};
const QColor kRed{Palette::error};
const QColor kGreen{Palette::success};
const QColor kBlue{Palette::info};
const QColor kTeal{Palette::fixedAssets};
const QColor kOrange{Palette::orange800};
const QColor kPurple{Palette::ownersEquity};
const QColor kGrey{Palette::mutedText};
const QColor kNavy{Palette::navy};

// Builds one report card: header, rows, dividers, result boxes.
class Report
{
public:
    // The layout is borrowed: the widgets added belong to the widget it is installed on, so a
    // Report can be a short-lived local.
    explicit Report(QVBoxLayout *layout) : m_layout(layout) {}

    void header(const QString &title, const QString &subtitle)
    {
        add(ColouredLabel::create(title, kBlack, 20, true));
        add(ColouredLabel::create(subtitle, kGrey, 13));
        divider(3);
    }
    void section(const QString &title) { add(ColouredLabel::create(title, QColor(Palette::navy), 17, true)); }
    void caption(const QString &title, const QColor &colour) { add(ColouredLabel::create(title, colour, 12, true)); }
    void note(const QString &text) { add(ColouredLabel::create(text, kGrey, 13)); }
    // The amount is printed with the sign it comes with, so callers negate deductions: returns of
    // 50 are passed as -50. A total line gets larger text and a bold label, while the amount is
    // bold in both cases.
    QWidget *row(const QString &label, double amount, const QColor &colour = kNavy, bool total = false)
    {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("ReportRow"));
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 3, 0, 3);
        QLabel *left = ColouredLabel::create(label, colour, total ? 15 : 13, total);
        QLabel *right = ColouredLabel::create(Money::signedFixed(amount, 2), colour, total ? 15 : 13, true);
        right->setWordWrap(false);
        layout->addWidget(left, 1);
        layout->addWidget(right);
        add(line);
        return line;
    }
    void divider(int thickness = 1)
    {
        auto *line = new QFrame;
        line->setFixedHeight(thickness);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::css(Palette::divider)));
        add(line);
    }
    // Two flags choose among four looks: good picks green or red, gradient picks a filled box with
    // white text or a pale bordered box with coloured text. The amount is drawn as given, so a
    // caller that names the loss in the label passes the absolute value.
    void resultBox(const QString &label, double amount, bool good, bool gradient)
    {
        auto *frame = new QFrame;
        frame->setObjectName(QStringLiteral("ResultBox"));
        const QString style =
            gradient
                ? (good ? QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);")
                              .arg(Palette::css(Palette::green600), Palette::css(Palette::successDark))
                        : QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2);")
                              .arg(Palette::css(Palette::red600), Palette::css(Palette::errorDark)))
                : (good ? QStringLiteral("background: %1; border: 1px solid %2;")
                              .arg(Palette::css(Palette::successLight), Palette::css(Palette::success))
                        : QStringLiteral("background: %1; border: 1px solid %2;")
                              .arg(Palette::css(Palette::errorLight), Palette::css(Palette::error)));
        // The rule is tied to the object name, so the border and background stay on the frame and
        // do not spread to the labels inside it.
        frame->setStyleSheet(QStringLiteral("#ResultBox { %1 border-radius: 10px; }").arg(style));
        auto *layout = new QVBoxLayout(frame);
        Report inner(layout);
        inner.row(label, amount, gradient ? Theme::white : (good ? kGreen : kRed), true);
        add(frame);
    }
    void add(QWidget *w) { m_layout->addWidget(w); }
    QVBoxLayout *layout() const { return m_layout; }

private:
    QVBoxLayout *m_layout;
};

void tradingCard(Report &r, const FinalAccounts::Trading &m)
{
    r.header(QStringLiteral("حساب المتاجر (Trading Account)"), QStringLiteral("تحليل المبيعات وتكلفة البضاعة"));
    r.row(QStringLiteral("إجمالي المبيعات (4001)"), m.sales, kBlack);
    r.row(QStringLiteral("(-) مردودات المبيعات (4003)"), -m.salesReturns, kRed);
    r.divider();
    r.row(QStringLiteral("صافي المبيعات"), m.netSales, kBlue, true);
    r.row(QStringLiteral("(-) تكلفة البضاعة المباعة (5001)"), -m.cogs, kRed);
    r.divider();
    const double gross = m.grossProfit;
    // A loss changes the label and the colour, not the sign: a gross of -120 is shown as 120 in a
    // red box under the loss label. Exactly zero counts as profit.
    r.resultBox(gross >= 0 ? QStringLiteral("مجمل الربح (Gross Profit)") : QStringLiteral("مجمل الخسارة"),
                std::abs(gross), gross >= 0, false);
}

void profitAndLossCard(Report &r, const FinalAccounts::ProfitAndLoss &m)
{
    r.header(QStringLiteral("حساب الأرباح والخسائر"), QStringLiteral("تحليل الربحية النهائية"));
    r.row(QStringLiteral("مجمل الربح (من المتاجرة)"), m.grossProfit, kBlue);
    r.row(QStringLiteral("إيرادات متنوعة (4002)"), m.miscRevenue, kGreen);
    r.divider();
    r.section(QStringLiteral("المصروفات التشغيلية (6101-6114)"));
    for (const FinalAccounts::Line &item : m.expenses)
        r.row(item.name, -item.amount, kRed);
    // With no expenses the section would be a bare heading, so a note fills it; the total row
    // below is drawn either way.
    if (m.expenses.isEmpty()) r.note(QStringLiteral("لا توجد مصروفات مسجلة"));
    r.divider();
    r.row(QStringLiteral("إجمالي المصروفات"), -m.totalExpenses, kRed, true);
    const double net = m.netProfit;
    r.resultBox(net >= 0 ? QStringLiteral("صافي الربح النهائي") : QStringLiteral("صافي الخسارة النهائية"),
                std::abs(net), net >= 0, true);
}

void incomeCard(Report &r, const FinalAccounts::IncomeStatement &m)
{
    r.header(QStringLiteral("قائمة الدخل (Income Statement)"), QStringLiteral("نتائج الأعمال"));
    r.section(QStringLiteral("الإيرادات"));
    r.row(QStringLiteral("المبيعات (4101)"), m.sales, kBlack);
    r.row(QStringLiteral("(-) مردودات مبيعات (4102)"), -m.salesReturns, kRed);
    r.row(QStringLiteral("صافي المبيعات"), m.netSales, kBlue, true);
    r.row(QStringLiteral("إيرادات متنوعة (4103)"), m.miscRevenue, kGreen);
    r.divider();
    r.row(QStringLiteral("إجمالي الدخل"), m.totalIncome, kBlue, true);
    r.section(QStringLiteral("التكاليف والمصروفات"));
    r.row(QStringLiteral("تكلفة البضاعة المباعة (5101)"), -m.cogs, kRed);
    r.row(QStringLiteral("إجمالي المصروفات التشغيلية"), -m.totalExpenses, kRed);
    r.divider(3);
    const double net = m.netProfit;
    // Here the net keeps its sign and its label, so a loss is told by the sign and the red colour,
    // unlike in the result boxes, which get absolute values.
    r.row(QStringLiteral("صافي الربح"), net, net >= 0 ? kGreen : kRed, true);
}

// Places assets beside liabilities and equity, then a summary that sets the two totals against
// each other, then a card explaining the difference if they disagree. Three more Reports write
// into inner layouts, while r stays the outer card.
void balanceSheetCard(Report &r, const FinalAccounts::BalanceSheet &m)
{
    r.header(QStringLiteral("الميزانية العمومية (Balance Sheet)"), QStringLiteral("كما هي في تاريخ اليوم"));
    auto *columns = new QWidget;
    auto *pair = new QHBoxLayout(columns);
    pair->setContentsMargins(0, 0, 0, 0);
    auto *assets = new QVBoxLayout;
    auto *rule = new QFrame;
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(Palette::css(Palette::divider)));
    auto *liabilities = new QVBoxLayout;
    // Both layouts are joined to the holder before they are filled, so the rows added below get
    // the holder as parent at once. Equal stretch gives the two sides the same share of the width.
    pair->addLayout(assets, 1);
    pair->addWidget(rule);
    pair->addLayout(liabilities, 1);

    Report a(assets);
    a.section(QStringLiteral("الأصول (Assets)"));
    a.caption(QStringLiteral("أصول متداولة"), kGreen);
    for (const FinalAccounts::Line &item : m.currentAssets)
        a.row(item.name, item.amount);
    a.row(QStringLiteral("إجمالي الأصول المتداولة"), m.totalCurrentAssets, kGreen);
    a.caption(QStringLiteral("أصول ثابتة"), kTeal);
    for (const FinalAccounts::Line &item : m.fixedAssets)
        a.row(item.name, item.amount);
    for (const FinalAccounts::Line &item : m.depAllowances)
        a.row(QStringLiteral("(-) ") + item.name, -item.amount, kRed);
    a.row(QStringLiteral("صافي الأصول الثابتة"), m.netFixedAssets, kTeal);
    a.divider(3);
    a.row(QStringLiteral("إجمالي الأصول"), m.totalAssets, kBlue, true);
    // The trailing stretch takes up the spare height, so the shorter side keeps its rows at the
    // top instead of spreading them.
    assets->addStretch(1);

    Report l(liabilities);
    l.section(QStringLiteral("الخصوم وحقوق الملكية (Liabilities & Equity)"));
    l.section(QStringLiteral("الالتزامات"));
    for (const FinalAccounts::Line &item : m.liabilities)
        l.row(item.name, item.amount);
    if (m.liabilities.isEmpty()) l.note(QStringLiteral("لا توجد التزامات"));
    l.divider();
    l.row(QStringLiteral("إجمالي الالتزامات"), m.totalLiabilities, kOrange, true);
    l.section(QStringLiteral("حقوق الملكية"));
    l.row(QStringLiteral("رأس المال (3001)"), m.capital, kBlack);
    l.row(QStringLiteral("(-) المسحوبات (3004)"), -m.drawings, kRed);
    l.row(QStringLiteral("صافي ربح الفترة الحالية"), m.netProfit, kGreen);
    for (const FinalAccounts::Line &item : m.equityItems)
        l.row(item.name, item.amount);
    l.divider();
    l.row(QStringLiteral("إجمالي حقوق الملكية"), m.totalEquity, kPurple, true);
    liabilities->addStretch(1);
    r.add(columns);

    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("BalanceSummary"));
    summary->setStyleSheet(QStringLiteral("#BalanceSummary { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; }")
                               .arg(Palette::css(Palette::infoLight), Palette::css(Palette::info)));
    auto *summaryLayout = new QVBoxLayout(summary);
    Report s(summaryLayout);
    s.row(QStringLiteral("إجمالي الأصول"), m.totalAssets, kBlue, true);
    QLabel *equals = ColouredLabel::create(QStringLiteral("="), kBlue, 28, true);
    equals->setAlignment(Qt::AlignCenter);
    s.add(equals);
    s.row(QStringLiteral("إجمالي الخصوم وحقوق الملكية"), m.totalLiabilitiesAndEquity, kBlue, true);
    r.add(summary);
    // A null result means the two totals agree and nothing is added; otherwise the new card is
    // handed to the outer layout here.
    if (QFrame *card = FinancialReportsPage::buildDetailedBSError(m.totalAssets, m.totalLiabilitiesAndEquity))
        r.add(card);
}

// Searches labels at every depth under root, so rows nested in frames count too; labels with empty
// text are left out.
QStringList textsOf(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

} // namespace

FinancialReportsPage::FinancialReportsPage(AccountingProvider *accounting, QWidget *parent)
    : ReportScreen(QStringLiteral("التقارير الختامية"), Variant::Standard, parent), m_store(accounting)
{
    setObjectName(QStringLiteral("FinancialReportsPage"));
    BackButton::closesScreen(this);
    m_print = addPrintButton(QStringLiteral("طباعة التقارير الختامية"));
    // The returned task is not kept: a QCoro task starts at once and runs on after its handle is
    // gone.
    connect(m_print, &QToolButton::clicked, this, [this] { printFinalReports(); });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("FinalReportTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    const QStringList titles{QStringLiteral("المتاجرة"), QStringLiteral("الأرباح والخسائر"),
                             QStringLiteral("قائمة الدخل"), QStringLiteral("الميزانية العمومية")};
    // Titles stand in the order of the Tab enum, because a Tab value is used directly as the tab
    // index. The tabs must exist before compute() starts, as its outcome replaces these holders or
    // is written into them.
    for (const QString &title : titles) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->addWidget(new Spinner(holder, 40, Theme::white), 0, Qt::AlignCenter);
        m_tabs->addTab(holder, title);
    }
    setBody(m_tabs);
    setFocusProxy(m_tabs);
    // All four start together; each tab follows its own.
    compute(Trading);
    compute(ProfitAndLoss);
    compute(Income);
    compute(BalanceSheet);
}

// TrialBalance decides whether the gap counts and supplies the texts. No parent is named for the
// frame here, so the caller must put it in a layout or delete it.
QFrame *FinancialReportsPage::buildDetailedBSError(double totalAssets, double totalLiabilitiesAndEquity)
{
    const std::optional<TrialBalance::Imbalance> imbalance =
        TrialBalance::imbalance(totalAssets, totalLiabilitiesAndEquity);
    if (!imbalance) return nullptr;
    namespace Card = TrialBalance::BalanceSheetCard;
    return ImbalanceCard::create({Card::title(), Card::explanation(), QStringLiteral("قيمة الفرق:"),
                                  imbalance->amountText(), Card::sideText(*imbalance), Card::suggestion(*imbalance)});
}

// Reads one statement and shows it on its tab. The two halves are joined by a shared slot: the
// fetch stores a drawing function in it, and after the wait this coroutine runs that function to
// build the card. A failed fetch is shown on this tab alone.
QCoro::Task<void> FinancialReportsPage::compute(Tab tab)
{
    QPointer<FinancialReportsPage> self(this);
    QPointer<AccountingProvider> store(m_store);
    // The tab's card, drawn from the statement once it is read.
    auto fill = std::make_shared<std::function<void(QVBoxLayout *)>>();
    // The slot is a shared pointer because the fetch is moved into attempt() while this coroutine
    // still has to read what it wrote. The fetch touches no widget and holds no pointer to the
    // page.
    Fetch fetch = [store, tab, fill]() -> QCoro::Task<void> {
        switch (tab) {
        // Each case needs its own braces, since a jump to a later label may not pass an
        // initialised variable. The statement is captured by value: the drawing runs after this
        // coroutine and its locals are gone.
        case Trading: {
            const FinalAccounts::Trading statement = co_await store->getTradingAccount();
            *fill = [statement](QVBoxLayout *layout) {
                Report r(layout);
                tradingCard(r, statement);
            };
            break;
        }
        case ProfitAndLoss: {
            const FinalAccounts::ProfitAndLoss statement = co_await store->getProfitAndLoss();
            *fill = [statement](QVBoxLayout *layout) {
                Report r(layout);
                profitAndLossCard(r, statement);
            };
            break;
        }
        case Income: {
            const FinalAccounts::IncomeStatement statement = co_await store->getIncomeStatementData();
            *fill = [statement](QVBoxLayout *layout) {
                Report r(layout);
                incomeCard(r, statement);
            };
            break;
        }
        case BalanceSheet: {
            const FinalAccounts::BalanceSheet statement = co_await store->getBalanceSheetData();
            *fill = [statement](QVBoxLayout *layout) {
                Report r(layout);
                balanceSheetCard(r, statement);
            };
            break;
        }
        }
    };
    // Each tab shows its own failure in its place.
    const std::optional<QString> failure = co_await attempt(std::move(fetch));
    // The wait can outlast the page, so members may be touched only after this check.
    if (!self) co_return;
    // After a failure the slot can still hold an empty function, and calling that would throw, so
    // it is run on success only.
    if (failure)
        showFailure(tab, QStringLiteral("خطأ: ") + *failure);
    else
        showResult(tab, *fill);
}

// Builds the finished page aside and puts it where the tab's old widget stood: the tab is removed,
// then inserted again under the same index and title.
void FinancialReportsPage::showResult(Tab tab, const std::function<void(QVBoxLayout *)> &fill)
{
    QFrame *card = WhiteCard::create(nullptr, tab == BalanceSheet ? 800 : 500);
    fill(static_cast<QVBoxLayout *>(card->layout()));
    QWidget *page = WhiteCard::inScrollingPage(card);
    QWidget *old = m_tabs->widget(tab);
    const QString title = m_tabs->tabText(tab);
    // Removing and inserting moves the current tab. With tab 0 open and being filled, removal
    // makes the next tab current, insertion pushes that one to index 1, and the saved 0 brings the
    // reader back.
    const int current = m_tabs->currentIndex();
    m_tabs->removeTab(tab);
    m_tabs->insertTab(tab, page, title);
    m_tabs->setCurrentIndex(current);
    // removeTab() takes the page out without deleting it, so the old holder with its spinner is
    // freed here.
    old->deleteLater();
    m_done[tab] = true;
}

void FinancialReportsPage::showFailure(Tab tab, const QString &text)
{
    QWidget *holder = m_tabs->widget(tab);
    // Direct children only: deeper widgets go with their parents, and a recursive list would
    // delete them twice. The layout drops the deleted spinner by itself, which leaves it free for
    // the label.
    qDeleteAll(holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    QLabel *label = ColouredLabel::create(text, Theme::white, 16, true, holder);
    label->setObjectName(QStringLiteral("TabFailure"));
    label->setAlignment(Qt::AlignCenter);
    holder->layout()->addWidget(label);
    m_done[tab] = true;
}

QStringList FinancialReportsPage::tabTexts(Tab tab) const
{
    return textsOf(m_tabs->widget(tab));
}

// Tab values 0 to 3 index the array directly, so a new tab needs a longer array.
bool FinancialReportsPage::isTabDone(Tab tab) const
{
    return m_done[tab];
}

// Makes the PDF from statements read anew, one after another, so it does not depend on what the
// tabs show: they may still have spinners or a failure.
QCoro::Task<void> FinancialReportsPage::printFinalReports()
{
    QPointer<AccountingProvider> store(m_store);
    MakePdf makePdf = [store]() -> QCoro::Task<QByteArray> {
        // The store can go while a report is read (the session ends): every step asks again.
        const QString gone = QStringLiteral("انتهت الجلسة قبل تجهيز التقارير");
        if (!store) throw AppException(gone);
        const FinalAccounts::Trading trading = co_await store->getTradingAccount();
        if (!store) throw AppException(gone);
        const FinalAccounts::ProfitAndLoss pl = co_await store->getProfitAndLoss();
        if (!store) throw AppException(gone);
        const FinalAccounts::IncomeStatement income = co_await store->getIncomeStatementData();
        if (!store) throw AppException(gone);
        const FinalAccounts::BalanceSheet sheet = co_await store->getBalanceSheetData();
        // The store is not used after the last read, so no further check follows. The generator
        // takes the statements in the reverse of the reading order: balance sheet first, trading
        // account last.
        co_return co_await AccountingReports::generateFinalReportsPdf(sheet, income, pl, trading);
    };
    co_await printDocument(m_print, QStringLiteral("final_reports"), QStringLiteral("خطأ في طباعة التقرير: "),
                           std::move(makePdf));
}
