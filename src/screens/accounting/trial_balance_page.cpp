#include "screens/accounting/trial_balance_page.h"

#include "app/my_app.h"
#include "app/theme.h"
#include "domain/money.h"
#include "platform/print/print_service.h"
#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "widgets/kit/record_delegates.h"
#include "services/pdf/pdf_service.h"
#include "widgets/snack_bar.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using Line = TrialBalancePage::Line;

// The totals row stands out: bold on light grey.
class TotalsRowDelegate : public RecordItemDelegate
{
public:
    TotalsRowDelegate(const RecordTableModel<Line> *model, QObject *parent) : RecordItemDelegate(parent), m_model(model) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        RecordItemDelegate::initStyleOption(option, index);
        if (index.row() < m_model->rowCount() && m_model->record(index.row()).total) {
            option->font.setBold(true);
            option->backgroundBrush = QColor(0xEE, 0xEE, 0xEE);
        }
    }

private:
    const RecordTableModel<Line> *m_model;
};

QList<RecordColumn<Line>> trialBalanceColumns()
{
    return {
        {.title = QStringLiteral("كود"), .display = [](const Line &l) { return l.shown.code; }},
        {.title = QStringLiteral("اسم الحساب"), .display = [](const Line &l) { return l.shown.name; }},
        {.title = QStringLiteral("مدين"), .display = [](const Line &l) { return l.shown.debit; },
         .color = [](const Line &) { return std::optional<Rgb>(CellColour::green); }},
        {.title = QStringLiteral("دائن"), .display = [](const Line &l) { return l.shown.credit; },
         .color = [](const Line &) { return std::optional<Rgb>(CellColour::red); }},
    };
}
} // namespace

TrialBalancePage::TrialBalancePage(QWidget *parent)
    : ScreenFrame(QStringLiteral("ميزان المراجعة"), Variant::Standard, parent), m_model(trialBalanceColumns())
{
    setObjectName(QStringLiteral("TrialBalancePage"));
    AccountingUi::useBackButton(this);
    m_print = addPrintButton(QStringLiteral("طباعة ميزان المراجعة"));
    connect(m_print, &QToolButton::clicked, this, [this] { printTrialBalance(); });
    connect(this, &ScreenFrame::retryRequested, this, [this] { load(); });

    auto *body = new QStackedWidget(this);
    m_empty = new QLabel(QStringLiteral("لا توجد أرصدة حالياً"), body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(Theme::font(18, true));
    m_empty->setStyleSheet(QStringLiteral("color: #E0E0E0;"));
    m_cardFrame = AccountingUi::card(nullptr, 700);
    m_table = new QTableView(m_cardFrame);
    m_table->setObjectName(QStringLiteral("TrialBalanceTable"));
    m_table->setModel(&m_model);
    m_table->setItemDelegate(new TotalsRowDelegate(&m_model, m_table));
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: rgba(234, 88, 12, 38); font-weight: bold; }"));
    // The table takes the card's height and the card the page's; the page scrolls only when
    // the window is too short for the table and the imbalance card together.
    m_table->setMinimumHeight(160);
    static_cast<QVBoxLayout *>(m_cardFrame->layout())->addWidget(m_table, 1);
    m_content = AccountingUi::scrollingPage(m_cardFrame);
    if (QLayout *page = m_cardFrame->parentWidget()->layout()) page->setAlignment(m_cardFrame, Qt::Alignment());
    body->addWidget(m_empty);
    body->addWidget(m_content);
    setBody(body);
    setFocusProxy(m_table);
    load();
}

QFrame *TrialBalancePage::buildDetailedError(double debitTotal, double creditTotal)
{
    const std::optional<TrialBalance::Imbalance> imbalance = TrialBalance::imbalance(debitTotal, creditTotal);
    if (!imbalance)
        return nullptr;
    namespace Card = TrialBalance::Card;
    return AccountingUi::imbalanceCard({Card::title(), Card::explanation(), QStringLiteral("قيمة الخطأ (الفرق):"),
                                        imbalance->amountText(), Card::sideText(*imbalance), Card::suggestion(*imbalance)});
}

QCoro::Task<void> TrialBalancePage::load()
{
    QPointer<TrialBalancePage> self(this);
    const quint64 load = ++m_loads;
    setLoadFailure({});
    setLoading(true);
    QPointer<AccountingProvider> store(MyApp::instance()->accountingProvider());
    QList<QJsonObject> rows;
    QString failure;
    try {
        rows = co_await store->getTrialBalance();
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self || load != m_loads)
        co_return;
    setLoading(false);
    if (!failure.isEmpty()) {
        // An unreachable server is no empty ledger: say so, with a retry.
        setLoadFailure(failure);
        static_cast<QStackedWidget *>(body())->setCurrentWidget(m_empty);
        m_empty->clear();
        co_return;
    }
    show(rows);
}

void TrialBalancePage::show(const QList<QJsonObject> &rows)
{
    auto *stack = static_cast<QStackedWidget *>(body());
    delete m_card;
    m_card = nullptr;
    if (rows.isEmpty()) {
        m_model.setRecords({});
        m_empty->setText(QStringLiteral("لا توجد أرصدة حالياً"));
        stack->setCurrentWidget(m_empty);
        return;
    }
    QList<Line> lines;
    TrialBalance::Amounts totals;
    try {
        for (const QJsonObject &row : rows)
            lines.append(Line{TrialBalance::shownRow(row)});
        totals = TrialBalance::totals(rows);
    } catch (const std::exception &e) {
        setLoadFailure(errorText(e));
        m_empty->clear();
        stack->setCurrentWidget(m_empty);
        return;
    }
    lines.append(Line{{QString(), QStringLiteral("الإجمالي"), Money::signedFixed(totals.debit, 2), Money::signedFixed(totals.credit, 2)},
                      true});
    m_model.setRecords(lines);
    if (QFrame *card = buildDetailedError(totals.debit, totals.credit)) {
        m_card = card;
        m_cardFrame->layout()->addWidget(card);
    }
    stack->setCurrentWidget(m_content);
}

QCoro::Task<void> TrialBalancePage::printTrialBalance()
{
    QPointer<TrialBalancePage> self(this);
    QPointer<AccountingProvider> store(MyApp::instance()->accountingProvider());
    m_print->setEnabled(false);
    QString failure;
    try {
        const QList<QJsonObject> rows = co_await store->getTrialBalance();
        const QByteArray bytes = co_await PdfService::generateTrialBalancePdf(rows);
        co_await PrintService::instance().printPdf(bytes, QStringLiteral("trial_balance"));
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (!self)
        co_return;
    m_print->setEnabled(true);
    if (!failure.isEmpty())
        SnackBar::error(this, QStringLiteral("خطأ في طباعة التقرير: ") + failure);
}
