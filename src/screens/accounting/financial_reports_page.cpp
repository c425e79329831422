#include "screens/accounting/financial_reports_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/money.h"
#include "domain/trial_balance.h"
#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "services/pdf/pdf_service.h"
#include "widgets/spinner.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor kBlack(0x21, 0x21, 0x21);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kTeal(0x00, 0x79, 0x6B);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kPurple(0x51, 0x2D, 0xA8);
const QColor kGrey(0x75, 0x75, 0x75);

double num(const QJsonObject &map, const char *key)
{
    const QJsonValue value = map.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0;
}

// Builds one report card: header, rows, dividers, result boxes.
class Report
{
public:
    explicit Report(QVBoxLayout *layout) : m_layout(layout) {}

    void header(const QString &title, const QString &subtitle)
    {
        add(AccountingUi::label(title, kBlack, 20, true));
        add(AccountingUi::label(subtitle, kGrey, 13));
        divider(3);
    }
    void section(const QString &title) { add(AccountingUi::label(title, QColor(Palette::navy), 17, true)); }
    void caption(const QString &title, const QColor &colour) { add(AccountingUi::label(title, colour, 12, true)); }
    void note(const QString &text) { add(AccountingUi::label(text, kGrey, 13)); }
    QWidget *row(const QString &label, double amount, const QColor &colour = AccountingUi::darkNavy, bool total = false)
    {
        auto *line = new QWidget;
        line->setObjectName(QStringLiteral("ReportRow"));
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 3, 0, 3);
        QLabel *left = AccountingUi::label(label, colour, total ? 15 : 13, total);
        QLabel *right = AccountingUi::label(Money::signedFixed(amount, 2), colour, total ? 15 : 13, true);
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

void tradingCard(Report &r, const QJsonObject &m)
{
    r.header(QStringLiteral("حساب المتاجر (Trading Account)"), QStringLiteral("تحليل المبيعات وتكلفة البضاعة"));
    r.row(QStringLiteral("إجمالي المبيعات (4001)"), num(m, "sales"), kBlack);
    r.row(QStringLiteral("(-) مردودات المبيعات (4003)"), -num(m, "salesReturns"), kRed);
    r.divider();
    r.row(QStringLiteral("صافي المبيعات"), num(m, "netSales"), kBlue, true);
    r.row(QStringLiteral("(-) تكلفة البضاعة المباعة (5001)"), -num(m, "cogs"), kRed);
    r.divider();
    const double gross = num(m, "grossProfit");
    r.resultBox(gross >= 0 ? QStringLiteral("مجمل الربح (Gross Profit)") : QStringLiteral("مجمل الخسارة"), std::abs(gross),
                gross >= 0, false);
}

void profitAndLossCard(Report &r, const QJsonObject &m)
{
    r.header(QStringLiteral("حساب الأرباح والخسائر"), QStringLiteral("تحليل الربحية النهائية"));
    r.row(QStringLiteral("مجمل الربح (من المتاجرة)"), num(m, "grossProfit"), kBlue);
    r.row(QStringLiteral("إيرادات متنوعة (4002)"), num(m, "miscRevenue"), kGreen);
    r.divider();
    r.section(QStringLiteral("المصروفات التشغيلية (6101-6114)"));
    const QJsonArray expenses = m.value(QStringLiteral("expenses")).toArray();
    for (const QJsonValue &value : expenses) {
        const QJsonObject item = value.toObject();
        r.row(item.value(QStringLiteral("name")).toString(), -num(item, "amount"), kRed);
    }
    if (expenses.isEmpty())
        r.note(QStringLiteral("لا توجد مصروفات مسجلة"));
    r.divider();
    r.row(QStringLiteral("إجمالي المصروفات"), -num(m, "totalExpenses"), kRed, true);
    const double net = num(m, "netProfit");
    r.resultBox(net >= 0 ? QStringLiteral("صافي الربح النهائي") : QStringLiteral("صافي الخسارة النهائية"), std::abs(net),
                net >= 0, true);
}

void incomeCard(Report &r, const QJsonObject &m)
{
    const QJsonObject revenues = m.value(QStringLiteral("revenues")).toObject();
    r.header(QStringLiteral("قائمة الدخل (Income Statement)"), QStringLiteral("نتائج الأعمال"));
    r.section(QStringLiteral("الإيرادات"));
    r.row(QStringLiteral("المبيعات (4101)"), num(revenues, "sales"), kBlack);
    r.row(QStringLiteral("(-) مردودات مبيعات (4102)"), -num(revenues, "salesReturns"), kRed);
    r.row(QStringLiteral("صافي المبيعات"), num(revenues, "netSales"), kBlue, true);
    r.row(QStringLiteral("إيرادات متنوعة (4103)"), num(revenues, "miscRevenue"), kGreen);
    r.divider();
    r.row(QStringLiteral("إجمالي الدخل"), num(revenues, "totalIncome"), kBlue, true);
    r.section(QStringLiteral("التكاليف والمصروفات"));
    r.row(QStringLiteral("تكلفة البضاعة المباعة (5101)"), -num(m.value(QStringLiteral("costs")).toObject(), "cogs"), kRed);
    r.row(QStringLiteral("إجمالي المصروفات التشغيلية"),
          -num(m.value(QStringLiteral("expenses")).toObject(), "totalExpenses"), kRed);
    r.divider(3);
    const double net = num(m, "netProfit");
    r.row(QStringLiteral("صافي الربح"), net, net >= 0 ? kGreen : kRed, true);
}

void balanceSheetCard(Report &r, const QJsonObject &m)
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
    pair->addLayout(assets, 1);
    pair->addWidget(rule);
    pair->addLayout(liabilities, 1);

    Report a(assets);
    a.section(QStringLiteral("الأصول (Assets)"));
    a.caption(QStringLiteral("أصول متداولة"), kGreen);
    for (const QJsonValue &v : m.value(QStringLiteral("currentAssets")).toArray())
        a.row(v.toObject().value(QStringLiteral("name")).toString(), num(v.toObject(), "amount"));
    a.row(QStringLiteral("إجمالي الأصول المتداولة"), num(m, "totalCurrentAssets"), kGreen);
    a.caption(QStringLiteral("أصول ثابتة"), kTeal);
    for (const QJsonValue &v : m.value(QStringLiteral("fixedAssets")).toArray())
        a.row(v.toObject().value(QStringLiteral("name")).toString(), num(v.toObject(), "amount"));
    for (const QJsonValue &v : m.value(QStringLiteral("depAllowances")).toArray())
        a.row(QStringLiteral("(-) ") + v.toObject().value(QStringLiteral("name")).toString(), -num(v.toObject(), "amount"),
              kRed);
    a.row(QStringLiteral("صافي الأصول الثابتة"), num(m, "netFixedAssets"), kTeal);
    a.divider(3);
    a.row(QStringLiteral("إجمالي الأصول"), num(m, "totalAssets"), kBlue, true);
    assets->addStretch(1);

    Report l(liabilities);
    l.section(QStringLiteral("الخصوم وحقوق الملكية (Liabilities & Equity)"));
    l.section(QStringLiteral("الالتزامات"));
    const QJsonArray owed = m.value(QStringLiteral("liabilities")).toArray();
    for (const QJsonValue &v : owed)
        l.row(v.toObject().value(QStringLiteral("name")).toString(), num(v.toObject(), "amount"));
    if (owed.isEmpty())
        l.note(QStringLiteral("لا توجد التزامات"));
    l.divider();
    l.row(QStringLiteral("إجمالي الالتزامات"), num(m, "totalLiabilities"), kOrange, true);
    l.section(QStringLiteral("حقوق الملكية"));
    l.row(QStringLiteral("رأس المال (3001)"), num(m, "capital"), kBlack);
    l.row(QStringLiteral("(-) المسحوبات (3004)"), -num(m, "drawings"), kRed);
    l.row(QStringLiteral("صافي ربح الفترة الحالية"), num(m, "netProfit"), kGreen);
    for (const QJsonValue &v : m.value(QStringLiteral("equityItems")).toArray())
        l.row(v.toObject().value(QStringLiteral("name")).toString(), num(v.toObject(), "amount"));
    l.divider();
    l.row(QStringLiteral("إجمالي حقوق الملكية"), num(m, "totalEquity"), kPurple, true);
    liabilities->addStretch(1);
    r.add(columns);

    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("BalanceSummary"));
    summary->setStyleSheet(QStringLiteral("#BalanceSummary { background: %1; border: 1px solid %2; "
                                          "border-radius: 10px; }")
                               .arg(Palette::css(Palette::infoLight), Palette::css(Palette::info)));
    auto *summaryLayout = new QVBoxLayout(summary);
    Report s(summaryLayout);
    s.row(QStringLiteral("إجمالي الأصول"), num(m, "totalAssets"), kBlue, true);
    QLabel *equals = AccountingUi::label(QStringLiteral("="), kBlue, 28, true);
    equals->setAlignment(Qt::AlignCenter);
    s.add(equals);
    s.row(QStringLiteral("إجمالي الخصوم وحقوق الملكية"), num(m, "totalLiabilitiesAndEquity"), kBlue, true);
    r.add(summary);
    if (QFrame *card = FinancialReportsPage::buildDetailedBSError(num(m, "totalAssets"), num(m, "totalLiabilitiesAndEquity")))
        r.add(card);
}

QStringList textsOf(const QWidget *root)
{
    QStringList texts;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

FinancialReportsPage::FinancialReportsPage(QWidget *parent)
    : ReportScreen(QStringLiteral("التقارير الختامية"), Variant::Standard, parent)
{
    setObjectName(QStringLiteral("FinancialReportsPage"));
    AccountingUi::useBackButton(this);
    m_print = addPrintButton(QStringLiteral("طباعة التقارير الختامية"));
    connect(m_print, &QToolButton::clicked, this, [this] { printFinalReports(); });

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("FinalReportTabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setUsesScrollButtons(true);
    const QStringList titles{QStringLiteral("المتاجرة"), QStringLiteral("الأرباح والخسائر"), QStringLiteral("قائمة الدخل"),
                             QStringLiteral("الميزانية العمومية")};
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

QFrame *FinancialReportsPage::buildDetailedBSError(double totalAssets, double totalLiabilitiesAndEquity)
{
    const std::optional<TrialBalance::Imbalance> imbalance = TrialBalance::imbalance(totalAssets, totalLiabilitiesAndEquity);
    if (!imbalance)
        return nullptr;
    namespace Card = TrialBalance::BalanceSheetCard;
    return AccountingUi::imbalanceCard({Card::title(), Card::explanation(), QStringLiteral("قيمة الفرق:"),
                                        imbalance->amountText(), Card::sideText(*imbalance), Card::suggestion(*imbalance)});
}

QCoro::Task<void> FinancialReportsPage::compute(Tab tab)
{
    QPointer<FinancialReportsPage> self(this);
    QPointer<AccountingProvider> store(MyApp::instance()->accountingProvider());
    QJsonObject result;
    QString failure;
    try {
        switch (tab) {
        case Trading: result = co_await store->getTradingAccount(); break;
        case ProfitAndLoss: result = co_await store->getProfitAndLoss(); break;
        case Income: result = co_await store->getIncomeStatementData(); break;
        case BalanceSheet: result = co_await store->getBalanceSheetData(); break;
        }
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    if (failure.isEmpty())
        showResult(tab, result);
    else
        showFailure(tab, QStringLiteral("خطأ: ") + failure);
}

void FinancialReportsPage::showResult(Tab tab, const QJsonObject &result)
{
    QFrame *card = AccountingUi::card(nullptr, tab == BalanceSheet ? 800 : 500);
    Report report(static_cast<QVBoxLayout *>(card->layout()));
    switch (tab) {
    case Trading: tradingCard(report, result); break;
    case ProfitAndLoss: profitAndLossCard(report, result); break;
    case Income: incomeCard(report, result); break;
    case BalanceSheet: balanceSheetCard(report, result); break;
    }
    QWidget *page = AccountingUi::scrollingPage(card);
    QWidget *old = m_tabs->widget(tab);
    const QString title = m_tabs->tabText(tab);
    const int current = m_tabs->currentIndex();
    m_tabs->removeTab(tab);
    m_tabs->insertTab(tab, page, title);
    m_tabs->setCurrentIndex(current);
    old->deleteLater();
    m_done[tab] = true;
}

void FinancialReportsPage::showFailure(Tab tab, const QString &text)
{
    QWidget *holder = m_tabs->widget(tab);
    qDeleteAll(holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    QLabel *label = AccountingUi::label(text, Theme::white, 16, true, holder);
    label->setObjectName(QStringLiteral("TabFailure"));
    label->setAlignment(Qt::AlignCenter);
    holder->layout()->addWidget(label);
    m_done[tab] = true;
}

QStringList FinancialReportsPage::tabTexts(Tab tab) const
{
    return textsOf(m_tabs->widget(tab));
}

bool FinancialReportsPage::isTabDone(Tab tab) const
{
    return m_done[tab];
}

QCoro::Task<void> FinancialReportsPage::printFinalReports()
{
    QPointer<AccountingProvider> store(MyApp::instance()->accountingProvider());
    MakePdf makePdf = [store]() -> QCoro::Task<QByteArray> {
        // The store can go while a report is read (the session ends): every step asks again.
        const QString gone = QStringLiteral("انتهت الجلسة قبل تجهيز التقارير");
        if (!store) throw AppException(gone);
        const QJsonObject trading = co_await store->getTradingAccount();
        if (!store) throw AppException(gone);
        const QJsonObject pl = co_await store->getProfitAndLoss();
        if (!store) throw AppException(gone);
        const QJsonObject income = co_await store->getIncomeStatementData();
        if (!store) throw AppException(gone);
        const QJsonObject sheet = co_await store->getBalanceSheetData();
        co_return co_await PdfService::generateFinalReportsPdf(sheet, income, pl, trading);
    };
    co_await printDocument(m_print, QStringLiteral("final_reports"), QStringLiteral("خطأ في طباعة التقرير: "),
                           std::move(makePdf));
}
