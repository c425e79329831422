/*
 * Shows the counts of journal entries and the activity of the accounts, and prints the same
 * figures as a report. The constructor builds the cards, draws them once from the still empty
 * members and then starts a load. A load gathers its figures aside and copies them into the
 * members after it has succeeded, so a failed one leaves the earlier figures in place. showStats()
 * carries the members to the labels, the badge and the table model, and has to run after they
 * change. Printing works from copies taken at the press and is refused while a load is running.
 */
#include "screens/accounting/accounting_statistics_page.h"

#include "providers/accounting_provider.h"
#include "services/error_text.h"
#include "services/reports/accounting_reports.h"
#include "widgets/kit/back_button.h"
#include "widgets/kit/coloured_label.h"
#include "widgets/kit/record_delegates.h"
#include "widgets/kit/white_card.h"
#include "widgets/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {
using Row = AccountingStatistics::Row;

// The order of these columns is relied on by buildTableCard(), which gives column 1, the nature, a
// badge delegate by its number. A column inserted before it means changing that number too.
QList<RecordColumn<Row>> statisticsColumns()
{
    return {
        {.title = QStringLiteral("اسم الحساب"),
         .display = [](const Row &r) { return r.name + QStringLiteral("\nكود: ") + r.code; },
         .alignment = Qt::AlignLeading | Qt::AlignVCenter},
        {.title = QStringLiteral("الطبيعة"),
         .display = [](const Row &r) { return r.nature; },
         .color =
             [](const Row &r) {
                 // The nature is matched as exact text: "مدين" takes the success colour, and
                 // whatever else the row holds, an empty text included, takes the error colour.
                 return std::optional<Rgb>(r.nature == QStringLiteral("مدين") ? Palette::success : Palette::error);
             }},
        {.title = QStringLiteral("الحركات"),
         .display = [](const Row &r) { return QString::number(r.movements); },
         .bold = true},
        {.title = QStringLiteral("الرصيد الحالي"),
         .display = [](const Row &r) { return r.balanceText; },
         .color =
             [](const Row &r) { return std::optional<Rgb>(r.negative ? Palette::errorDark : Palette::successDark); },
         .bold = true},
    };
}

// Hands its number label back through `value`, overwriting the pointer passed in. buildTiles()
// passes members here, which is how showStats() can reach the labels later. The frame starts
// without a parent and gets one when it is added to a layout.
QFrame *tile(const QString &caption, const QColor &colour, const QString &icon, QLabel *&value)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("CountTile"));
    frame->setStyleSheet(QStringLiteral("#CountTile { background: white; border-radius: 12px; }"));
    auto *layout = new QHBoxLayout(frame);
    auto *mark = new QLabel;
    mark->setPixmap(Theme::iconPixmap(icon, colour, 28));
    layout->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->addWidget(ColouredLabel::create(caption, QColor(Palette::mutedText), 12));
    value = ColouredLabel::create(QStringLiteral("0"), QColor(Palette::darkText), 20, true);
    texts->addWidget(value);
    layout->addLayout(texts, 1);
    return frame;
}
} // namespace

// The build methods fill the label, stack and table members, so they must run before
// setFocusProxy() and showStats(), which use those members without a null check.
AccountingStatisticsPage::AccountingStatisticsPage(AccountingProvider *accounting, QWidget *parent)
    : ReportScreen(QStringLiteral("إحصائيات الحسابات والقيود"), Variant::Standard, parent), m_store(accounting),
      m_model(statisticsColumns())
{
    setObjectName(QStringLiteral("AccountingStatisticsPage"));
    BackButton::closesScreen(this);
    addAppBarButtons();

    auto *column = new QWidget;
    column->setMaximumWidth(800);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    layout->addWidget(buildTotalCard(), 0, Qt::AlignHCenter);
    layout->addWidget(buildTiles(), 0, Qt::AlignHCenter);
    layout->addWidget(buildTableCard(), 1);

    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->addWidget(column, 1);
    setBody(page);
    setFocusProxy(m_table);
    // Draws zeros and the "no data" line first, so the page is complete while the load waits for
    // the store. loadStats() draws again once it has figures.
    showStats();
    loadStats();
}

void AccountingStatisticsPage::addAppBarButtons()
{
    m_print = addPrintButton(QStringLiteral("طباعة التقرير"));
    // The task returned by printReport() is dropped here, as the one of loadStats() is below: a
    // QCoro task starts at once and runs on without its handle.
    connect(m_print, &QToolButton::clicked, this, [this] { printReport(); });
    m_reload = addActionButton(QStringLiteral("refresh-cw"), QString());
    m_reload->setObjectName(QStringLiteral("ReloadButton"));
    // The button carries an icon and no text, so this name is what a screen reader has to
    // announce.
    m_reload->setAccessibleName(QStringLiteral("تحديث"));
    connect(m_reload, &QToolButton::clicked, this, [this] { loadStats(); });
}

// The dark card: the count of journal entries and the active accounts' badge.
QFrame *AccountingStatisticsPage::buildTotalCard()
{
    auto *main = new QFrame;
    main->setObjectName(QStringLiteral("MainStats"));
    main->setFixedWidth(450);
    main->setStyleSheet(
        QStringLiteral("#MainStats { border-radius: 16px; background: qlineargradient(x1:0, y1:0, x2:1, "
                       "y2:1, stop:0 %1, stop:1 %2); }")
            .arg(Palette::css(Palette::slate), Palette::css(Palette::darkPage)));
    auto *mainLayout = new QHBoxLayout(main);
    auto *icon = new QLabel;
    icon->setPixmap(Theme::iconPixmap(QStringLiteral("notebook-text"), Theme::white, 36));
    mainLayout->addWidget(icon);
    auto *mainTexts = new QVBoxLayout;
    mainTexts->addWidget(
        ColouredLabel::create(QStringLiteral("إجمالي قيود اليومية"), QColor(Palette::onDarkMuted), 14));
    m_totalLabel = ColouredLabel::create(QStringLiteral("0"), Theme::white, 34, true);
    m_totalLabel->setObjectName(QStringLiteral("TotalCount"));
    mainTexts->addWidget(m_totalLabel);
    mainLayout->addLayout(mainTexts, 1);
    m_badge = ColouredLabel::create(QString(), Theme::white, 12, true);
    m_badge->setObjectName(QStringLiteral("ActiveAccounts"));
    m_badge->setWordWrap(false);
    m_badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 10px; "
                                          "padding: 4px 10px;")
                               .arg(Palette::css(Palette::withAlpha(Palette::white, 40))));
    mainLayout->addWidget(m_badge, 0, Qt::AlignTop);
    return main;
}

// The manual and automatic entries' tiles.
QWidget *AccountingStatisticsPage::buildTiles()
{
    auto *tiles = new QWidget;
    tiles->setFixedWidth(450);
    auto *tilesLayout = new QHBoxLayout(tiles);
    tilesLayout->setContentsMargins(0, 0, 0, 0);
    tilesLayout->addWidget(
        tile(QStringLiteral("قيود يدوية"), QColor(Palette::lightBlue), QStringLiteral("pencil"), m_manualLabel));
    tilesLayout->addWidget(
        tile(QStringLiteral("قيود تلقائية"), QColor(Palette::emerald), QStringLiteral("repeat"), m_automatedLabel));
    return tiles;
}

// The accounts' activity table, or its "no data" line.
QFrame *AccountingStatisticsPage::buildTableCard()
{
    QFrame *card = WhiteCard::create(nullptr, 800);
    // The cast is unchecked: it relies on WhiteCard::create() giving the card a QVBoxLayout, and
    // has to change if that layout does.
    auto *cardLayout = static_cast<QVBoxLayout *>(card->layout());
    auto *head = new QHBoxLayout;
    auto *headIcon = new QLabel;
    headIcon->setPixmap(Theme::iconPixmap(QStringLiteral("list-checks"), Theme::primary, 22));
    head->addWidget(headIcon);
    head->addWidget(ColouredLabel::create(QStringLiteral("تفاصيل نشاط الحسابات والأرصدة اللحظية"),
                                          QColor(Palette::darkBar), 16, true),
                    1);
    cardLayout->addLayout(head);
    m_tableStack = new QStackedWidget;
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("StatisticsTable"));
    m_table->setItemDelegate(new RecordItemDelegate(m_table));
    // Column 1 is the nature in statisticsColumns(). A delegate set for a column takes precedence
    // over the one set for the whole table, so the other columns keep RecordItemDelegate.
    m_table->setItemDelegateForColumn(1, new BadgeDelegate({.shape = BadgeDelegate::Shape::Chip, .size = 24}, m_table));
    m_table->setModel(&m_model);
    m_table->verticalHeader()->hide();
    // Leaves room for the two lines of the first column, the account's name above its code.
    m_table->verticalHeader()->setDefaultSectionSize(60);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setMinimumHeight(320);
    m_empty = ColouredLabel::create(QStringLiteral("لا توجد بيانات متاحة"), QColor(Palette::faint), 15);
    m_empty->setAlignment(Qt::AlignCenter);
    // The order of adding fixes the indexes showStats() switches between: 0 is the table, 1 the
    // "no data" line.
    m_tableStack->addWidget(m_table);
    m_tableStack->addWidget(m_empty);
    cardLayout->addWidget(m_tableStack, 1);
    return card;
}

// The page can be destroyed while the load is awaited, so `self` is tested before a member is
// touched again. An outcome other than Loaded ends here without redrawing.
QCoro::Task<void> AccountingStatisticsPage::loadStats()
{
    QPointer<AccountingStatisticsPage> self(this);
    QPointer<AccountingProvider> store(m_store);
    struct Figures
    {
        int total = 0, manual = 0, automated = 0;
        QList<Row> rows;
    };
    // Shared between the fetch, which is moved into runLoad(), and this coroutine, which reads the
    // figures afterwards. Should the third request fail, the two counts already read stay in here
    // and never mix with the members' older values.
    auto figures = std::make_shared<Figures>();
    // The four requests run one after the other, each awaited before the next is sent.
    Fetch fetch = [store, figures]() -> QCoro::Task<void> {
        figures->total = co_await store->getTotalJournalEntriesCount();
        figures->manual = co_await store->getManualJournalEntriesCount();
        figures->automated = co_await store->getAutomatedJournalEntriesCount();
        figures->rows = co_await store->getAccountsWithTransactionCount();
    };
    const LoadOutcome outcome = co_await runLoad(std::move(fetch), QStringLiteral("خطأ في تحميل الإحصائيات: "));
    // The figures held before stay after a failure; an unreachable server never shows as zeros.
    if (!self || outcome != LoadOutcome::Loaded) co_return;
    m_total = figures->total;
    m_manual = figures->manual;
    m_automated = figures->automated;
    m_rows = figures->rows;
    showStats();
}

// Runs from the constructor with no rows and after each successful load. An unreadable value sets
// the failure notice but does not stop the drawing, so the readable rows still appear.
void AccountingStatisticsPage::showStats()
{
    // A value that could not be read is named in the notice; its row shows "-" as balance.
    if (const std::optional<FormatException> unreadable = AccountingStatistics::firstUnreadable(m_rows))
        setLoadFailure(QStringLiteral("خطأ في تحميل الإحصائيات: ") + errorText(*unreadable));
    m_model.setRecords(m_rows);
    m_totalLabel->setText(QString::number(m_total));
    m_manualLabel->setText(QString::number(m_manual));
    m_automatedLabel->setText(QString::number(m_automated));
    // The badge counts the rows held, not a figure of its own from the store: three rows read "3
    // حساب نشط".
    m_badge->setText(QString::number(m_rows.size()) + QStringLiteral(" حساب نشط"));
    m_tableStack->setCurrentIndex(m_rows.isEmpty() ? 1 : 0);
}

// Refused during a load, when the members are about to be replaced.
QCoro::Task<void> AccountingStatisticsPage::printReport()
{
    if (isLoadingStats()) co_return;
    // Copies, because a reload may replace the members while the document is being made. The
    // lambda captures them by value, so the report keeps the figures shown at the press.
    const QList<Row> rows = m_rows;
    const int automated = m_automated, manual = m_manual, total = m_total;
    MakePdf makePdf = [rows, automated, manual, total]() -> QCoro::Task<QByteArray> {
        co_return co_await AccountingReports::generateAccountingStatisticsPdf(rows, automated, manual, total);
    };
    co_await printDocument(m_print, QStringLiteral("إحصائيات الحسابات والقيود"), QStringLiteral("خطأ في الطباعة: "),
                           std::move(makePdf));
}
