/*
 * Builds a scrolling page of cards in two grids, each card pushing a new screen onto the navigator
 * when clicked. The cards come from one ordered list, and that order decides which grid a card
 * goes to, its cell and its place in the tab order. Resizing lays the cards out again only when
 * the number of columns changes. The accounting store is loaded from the event loop after
 * construction, while the refresh button reloads the business store and then the accounting store
 * and reports what failed in either.
 */
#include "screens/accounting/accounting_dashboard_page.h"

#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "screens/accounting/accounting_statistics_page.h"
#include "screens/accounting/add_journal_entry_page.h"
#include "screens/accounting/chart_of_accounts_page.h"
#include "screens/accounting/financial_reports_page.h"
#include "screens/accounting/general_ledger_page.h"
#include "screens/accounting/journal_entries_page.h"
#include "screens/accounting/sub_ledger_page.h"
#include "screens/accounting/trial_balance_page.h"
#include "widgets/app_dialog.h"
#include "widgets/kit/action_runner.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/spinner.h"
#include "widgets/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// What one card shows, plus a factory for its screen; the screen is built on each click, not with
// the dashboard.
struct CardSpec
{
    QString title;
    QString subtitle;
    QColor colour;
    QString icon;
    std::function<QWidget *()> open;
};

// The order is part of the layout: layOutCards puts the first four entries in the upper grid and
// the rest in the lower one, so inserting an entry near the top moves a later card under the other
// heading.
QList<CardSpec> cardSpecs(AccountingProvider *store)
{
    return {
        {QStringLiteral("إضافة قيد يدوي"), QStringLiteral("تسجيل الرواتب/المصاريف"), QColor(Palette::deepPurple),
         QStringLiteral("file-plus-2"), [store] { return new AddJournalEntryPage(store); }},
        {QStringLiteral("دفتر اليومية"), QStringLiteral("كل القيود التاريخية"), QColor(Palette::orange),
         QStringLiteral("book-open"), [store] { return new JournalEntriesPage(store); }},
        {QStringLiteral("دفتر الأستاذ"), QStringLiteral("كشف حساب تفصيلي"), QColor(Palette::teal),
         QStringLiteral("list"), [store] { return new GeneralLedgerPage(store); }},
        {QStringLiteral("دفتر أستاذ فرعي"), QStringLiteral("حسابات العملاء والموردين"), QColor(Palette::blueGrey),
         QStringLiteral("wallet"), [store] { return new SubLedgerPage(store); }},
        {QStringLiteral("دليل الحسابات"), QStringLiteral("شجرة الحسابات المالية"), QColor(Palette::blue),
         QStringLiteral("network"), [store] { return new ChartOfAccountsPage(store); }},
        {QStringLiteral("التقارير الختامية"), QStringLiteral("الميزانية / الأرباح"), QColor(Palette::green),
         QStringLiteral("chart-pie"), [store] { return new FinancialReportsPage(store); }},
        {QStringLiteral("ميزان المراجعة"), QStringLiteral("تدقيق الأرصدة المدينة والدائنة"), QColor(Palette::primary),
         QStringLiteral("scale"), [store] { return new TrialBalancePage(store); }},
        {QStringLiteral("إحصائيات العمليات"), QStringLiteral("حصر أعداد القيود والحركات"), QColor(Palette::purple),
         QStringLiteral("chart-column"), [store] { return new AccountingStatisticsPage(store); }},
    };
}

QPushButton *buildCard(const CardSpec &spec, QWidget *parent)
{
    auto *card = new QPushButton(parent);
    card->setObjectName(QStringLiteral("AccountingHomeCard"));
    // card() finds a card by this name, because the title is drawn by a child label and the
    // button's own text stays empty.
    card->setAccessibleName(spec.title);
    card->setCursor(Qt::PointingHandCursor);
    // A push button takes its size hint from its own text and icon, not from the layout placed on
    // it, so the height for the three labels is set here.
    card->setMinimumHeight(150);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QColor faint = spec.colour;
    faint.setAlphaF(0.7);
    // The selector names the card, so border and gradient do not spread to the labels inside. The
    // first stop is written as #AARRGGBB to keep its 70% opacity; the second is the opaque colour.
    card->setStyleSheet(QStringLiteral("#AccountingHomeCard { border: none; border-radius: 14px; background: "
                                       "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"
                                       "#AccountingHomeCard:focus { border: 3px solid white; }")
                            .arg(faint.name(QColor::HexArgb), spec.colour.name()));
    auto *layout = new QVBoxLayout(card);
    layout->setAlignment(Qt::AlignCenter);
    auto *icon = new QLabel(card);
    icon->setPixmap(Theme::iconPixmap(spec.icon, Theme::white, 48));
    icon->setAlignment(Qt::AlignCenter);
    // The labels cover much of the button; letting the mouse through makes a press on them count
    // as a press on the card.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *title = new QLabel(spec.title, card);
    title->setFont(Theme::font(16, true));
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->setAlignment(Qt::AlignCenter);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *subtitle = new QLabel(spec.subtitle, card);
    subtitle->setFont(Theme::font(10));
    subtitle->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                .arg(Palette::css(Palette::withAlpha(Palette::white, 204))));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return card;
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setFont(Theme::font(20, true));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(Palette::css(Palette::text)));
    return label;
}

} // namespace

AccountingDashboardPage::AccountingDashboardPage(AccountingProvider *accounting, BusinessStore business,
                                                 QWidget *parent)
    : ScreenFrame(QStringLiteral("النظام المحاسبي العام"), Variant::Standard, parent), m_store(accounting),
      m_business(std::move(business))
{
    setObjectName(QStringLiteral("AccountingDashboardPage"));
    m_refresh = addActionButton(QStringLiteral("refresh-cw"), QStringLiteral("تحديث كافة البيانات والأرصدة"));
    m_refresh->setObjectName(QStringLiteral("RefreshButton"));
    m_refresh->setIcon(Theme::icon(QStringLiteral("refresh-cw"), QColor(Palette::yellow), 28));
    m_refresh->setIconSize({28, 28});
    connect(m_refresh, &QToolButton::clicked, this, [this] { refreshAll(); });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("AccountingHomeBody"));
    content->setStyleSheet(
        QStringLiteral("#AccountingHomeBody { background: %1; }").arg(Palette::css(Palette::pageBackground)));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    m_top = new QGridLayout;
    m_bottom = new QGridLayout;
    m_top->setSpacing(16);
    m_bottom->setSpacing(16);
    layout->addWidget(heading(QStringLiteral("العمليات اليومية")));
    layout->addLayout(m_top);
    layout->addWidget(heading(QStringLiteral("التقارير المالية و الإعدادات")));
    layout->addLayout(m_bottom);
    layout->addStretch(1);
    scroll->setWidget(content);
    setBody(scroll);

    for (const CardSpec &spec : cardSpecs(m_store)) {
        QPushButton *card = buildCard(spec, content);
        // Copied because the list of specs is a temporary that is gone after the loop, while the
        // click handler lives on with the card.
        const auto open = spec.open;
        connect(card, &QPushButton::clicked, this, [this, open] {
            // The factory runs inside the check, so without a navigator no screen is created that
            // nobody would own.
            if (Navigator *nav = Navigator::of(this)) nav->push(open());
        });
        m_cards.append(card);
    }
    // The grids and m_cards must be filled in before this call. The width may still be provisional
    // here; resizeEvent corrects the columns once the page gets its real size.
    layOutCards();
    setFocusProxy(m_cards.first());

    // The accounting lists are loaded once the screen stands; nothing here shows that load.
    QPointer<AccountingProvider> store(m_store);
    // A zero timer fires when control is back in the event loop. With the page as context it is
    // dropped if the page goes first, and the guarded pointer covers a store destroyed before
    // then.
    QTimer::singleShot(0, this, [store] {
        if (store) store->loadData();
    });
}

// Matches the whole title exactly; nullptr when no card bears it.
QPushButton *AccountingDashboardPage::card(const QString &title) const
{
    for (QPushButton *c : m_cards)
        if (c->accessibleName() == title) return c;
    return nullptr;
}

// Places card i at place i % 4 within its grid. Card 6 has place 2 in the lower grid: with four
// columns that is row 0, column 2; with two columns it is row 1, column 0. A width of exactly 800
// still gives two columns.
void AccountingDashboardPage::layOutCards()
{
    const int columns = width() > 800 ? 4 : 2;
    // m_columns starts at 0, so the first call always lays out; later ones return here unless the
    // width has crossed the limit.
    if (columns == m_columns) return;
    m_columns = columns;
    for (int i = 0; i < m_cards.size(); ++i) {
        QGridLayout *grid = i < 4 ? m_top : m_bottom;
        const int place = i % 4;
        // Adding a widget that already sits in a layout takes it out of its old cell first, so the
        // cards need not be removed beforehand.
        grid->addWidget(m_cards.at(i), place / columns, place % columns);
    }
    // Tab order follows reading order.
    for (int i = 1; i < m_cards.size(); ++i)
        setTabOrder(m_cards.at(i - 1), m_cards.at(i));
}

void AccountingDashboardPage::resizeEvent(QResizeEvent *event)
{
    ScreenFrame::resizeEvent(event);
    layOutCards();
}

QCoro::Task<void> AccountingDashboardPage::refreshAll()
{
    auto *dialog = new AppDialog(this, false);
    dialog->setObjectName(QStringLiteral("RefreshDialog"));
    dialog->contentLayout()->addWidget(new Spinner(dialog, 40, Theme::brandOrange), 0, Qt::AlignCenter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself when closed, possibly before the loads end, so later code reaches
    // it only through this guarded pointer.
    QPointer<AppDialog> open(dialog);
    dialog->open();
    // The business store is asked for here and not in the constructor, because the call may create
    // it.
    QPointer<PublishingProvider> business(m_business());
    QPointer<AccountingProvider> accounting(m_store);
    // The loads keep their failures: a failed one must not pass for an up-to-date screen.
    ActionRunner::Work work = [business, accounting]() -> QCoro::Task<std::optional<QString>> {
        // The loads run one after the other. Each pointer is tested just before use, as a store
        // can disappear during the wait before it.
        if (business) co_await business->init();
        if (accounting) co_await accounting->loadData();
        // Errors are gathered after both loads, so one message can name both: failures A and B are
        // joined as "A - B". An empty optional means that neither store holds an error.
        QStringList failures;
        if (business && business->hasLoadError()) failures << business->lastLoadError();
        if (accounting && accounting->hasLoadError()) failures << accounting->lastLoadError();
        if (failures.isEmpty()) co_return std::nullopt;
        co_return QStringLiteral("تعذر تحديث بعض البيانات: ") + failures.join(QStringLiteral(" - "));
    };
    ActionRunner::Options options{.triggers = {m_refresh},
                                  .busy =
                                      [open](bool busy) {
                                          if (!busy && open) open->done(QDialog::Accepted);
                                      },
                                  .successText = QStringLiteral("تم تحديث كافة الحسابات بنجاح"),
                                  .failurePrefix = QStringLiteral("تعذر تحديث بعض البيانات: ")};
    // The coroutine reads its captures from the lambda object itself, so the work is moved into
    // the runner and has to stay alive there until it finishes.
    co_await ActionRunner::run(this, std::move(options), std::move(work));
}
