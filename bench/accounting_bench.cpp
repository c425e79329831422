// Times the accounting screens over a large journal: the accounting store loads a generated
// chart and journal from a scripted server in-process (so the server's own speed is not in
// the figures), then each screen is timed to its painted window.
//   accounting_bench [journal lines] [accounts] [runs]
//
// - general journal: from the store announcing the reloaded journal to the painted first page;
// - day filter: a changed range of days to the painted page;
// - ledger: choosing an account (the receivables with its client accounts, or one expense
//   account) to the painted statement;
// - sub-ledger: opening the screen (balances of every client and supplier) to its paint;
// - manual-entry form: opening it with the whole chart in its two account lists to its paint.
#include "app/my_app.h"
#include "bench_support.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/accounting_provider.h"
#include "screens/accounting/add_journal_entry_page.h"
#include "screens/accounting/general_ledger_page.h"
#include "screens/accounting/journal_entries_page.h"
#include "screens/accounting/sub_ledger_page.h"
#include "services/api_session.h"
#include "support/scripted_server.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Bench;

namespace {
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

QJsonObject account(const QString &id, const QString &code, const QString &name, const QString &type,
                    const QString &parent = {})
{
    QJsonObject map{{"id", id}, {"code", code}, {"name", name}, {"type", type}, {"balance", 0}, {"issystem", 0}};
    if (!parent.isEmpty()) map.insert("parentid", parent);
    return map;
}

struct Chart
{
    QJsonArray accounts;
    QStringList clients, suppliers, others;
};

// The server's own accounts, a fifth of the chart as client accounts, a tenth as supplier
// accounts, the rest ordinary accounts of every kind.
Chart chart(int count)
{
    static const QStringList kinds{"الأصول", "الخصوم", "حقوق الملكية", "الإيرادات", "المصروفات"};
    Chart c;
    c.accounts.append(account("acc_receivable", "1103", "العملاء", "الأصول"));
    c.accounts.append(account("acc_payable", "2101", "الموردين", "الخصوم"));
    c.accounts.append(account("acc_sales", "4101", "المبيعات", "الإيرادات"));
    c.accounts.append(account("acc_cash", "1101", "الخزينة", "الأصول"));
    for (int n = 0; c.accounts.size() < count; ++n) {
        if (n % 10 < 2) {
            const QString id = QStringLiteral("client_%1").arg(n);
            c.accounts.append(account(id, QStringLiteral("1103%1").arg(n), QStringLiteral("مكتبة رقم %1").arg(n),
                                      "الأصول", "acc_receivable"));
            c.clients.append(id);
        } else if (n % 10 == 2) {
            const QString id = QStringLiteral("supplier_%1").arg(n);
            c.accounts.append(account(id, QStringLiteral("2101%1").arg(n), QStringLiteral("مطبعة رقم %1").arg(n),
                                      "الخصوم", "acc_payable"));
            c.suppliers.append(id);
        } else {
            const QString id = QStringLiteral("acct-%1").arg(n);
            c.accounts.append(account(id, QString::number(5000 + n), QStringLiteral("حساب مصروف %1").arg(n),
                                      kinds.at(n % kinds.size())));
            c.others.append(id);
        }
    }
    return c;
}

// Two-line entries over two years: sales to clients, purchases from suppliers, expenses and
// a manual entry now and then.
QJsonArray journal(const Chart &c, int lines)
{
    QJsonArray entries;
    for (int n = 0; n < lines / 2; ++n) {
        const QString id = QStringLiteral("je-%1").arg(n);
        const QString day = QDate(2024, 1, 1).addDays((n * 7919) % 730).toString(QStringLiteral("yyyy-MM-dd"));
        QString debit, credit, referenceType;
        switch (n % 4) {
        case 0:
            debit = c.clients.at(n % c.clients.size());
            credit = "acc_sales";
            referenceType = "sale";
            break;
        case 1:
            debit = "acc_cash";
            credit = c.suppliers.at(n % c.suppliers.size());
            referenceType = "purchase";
            break;
        case 2:
            debit = c.others.at(n % c.others.size());
            credit = "acc_cash";
            referenceType = "expense";
            break;
        default:
            debit = c.others.at((n * 3) % c.others.size());
            credit = "acc_cash";
            break;
        }
        const double amount = 50 + (n * 37) % 5000;
        QJsonArray items{
            QJsonObject{{"id", id + "-d"}, {"entryId", id}, {"accountId", debit}, {"debit", amount}, {"credit", 0}},
            QJsonObject{{"id", id + "-c"},
                        {"entryId", id},
                        {"accountId", credit},
                        {"debit", 0},
                        {"credit", amount},
                        {"memo", QStringLiteral("دفعة %1").arg(n)}},
        };
        QJsonObject entry{{"id", id},
                          {"date", day + QStringLiteral(" 10:%1:00").arg(n % 60, 2, 10, QLatin1Char('0'))},
                          {"description", QStringLiteral("قيد رقم %1").arg(n)},
                          {"items", items}};
        if (!referenceType.isEmpty()) {
            entry.insert("referenceType", referenceType);
            entry.insert("referenceId", QStringLiteral("doc-%1").arg(n));
        }
        entries.append(entry);
    }
    return entries;
}

// Whatever is still queued (layout, deferred paints) runs before the window is painted.
void paint(MyApp &app)
{
    QCoreApplication::processEvents();
    app.window()->grab();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int accountCount = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;

    const QString loadBefore = loadAverage();
    QTemporaryDir dir;
    Preferences::install(std::make_unique<Preferences>(dir.filePath("prefs.ini")));
    SecretStore::install(std::make_shared<MemorySecretStore>());
    UserFolders::setOverride(dir.filePath("Documents"), dir.filePath("Downloads"));

    const Chart accounts = chart(accountCount);
    const QJsonArray entries = journal(accounts, lineCount);
    TestSupport::ScriptedServer server;
    server.script("GET", "/api/accounts", 200, QJsonDocument(accounts.accounts).toJson(QJsonDocument::Compact));
    server.script("GET", "/api/journal-entries", 200, QJsonDocument(entries).toJson(QJsonDocument::Compact));
    await(ApiSession::init());
    await(ApiSession::setServerUrl(server.apiBase()));

    MyApp app;
    app.openWindow(new QWidget);
    app.window()->resize(1280, 800);
    AccountingProvider *store = app.accountingProvider();

    // General journal: the page's own slot runs after the timer's, so the timing holds the
    // model reset, the day filter and the paint.
    QElapsedTimer timer;
    double cpuStart = 0;
    QObject::connect(store, &AccountingProvider::journalEntriesChanged, [&] {
        timer.start();
        cpuStart = threadCpuMs();
    });
    // Where the cards' first paint goes: the store's own work after announcing the journal,
    // the page's slot (model reset, range, current card), the posted layout, the paint.
    double announced = 0, pageStart = 0, pageDone = 0;
    QObject::connect(store, &AccountingProvider::changed, [&] {
        if (!store->isLoading()) {
            announced = double(timer.nsecsElapsed()) / 1e6;
            pageStart = threadCpuMs();
        }
    });
    auto *journalPage = new JournalEntriesPage(store);
    QObject::connect(store, &AccountingProvider::changed, [&] {
        if (!store->isLoading()) pageDone = threadCpuMs();
    });
    app.navigator()->push(journalPage);
    QCoreApplication::processEvents();
    while (store->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (store->error()) {
        std::printf("load failed: %s\n", qPrintable(*store->error()));
        return 1;
    }
    paint(app);
    std::vector<double> firstPage, firstPageCpu, ledger, subLedger, form;
    Actions filter, filterCpu;
    for (int i = 0; i < runs; ++i) {
        await(store->loadData());
        paint(app);
        firstPage.push_back(double(timer.nsecsElapsed()) / 1e6);
        firstPageCpu.push_back(threadCpuMs() - cpuStart);
    }
    // The same with the cards' own paint instead of a grab of the whole window (which paints
    // every widget again into a new pixmap).
    std::vector<double> firstCards, firstCardsCpu, storeCpu, slotCpu, layoutCpu, paintCpu;
    for (int i = 0; i < runs; ++i) {
        await(store->loadData());
        const double beforeLayout = threadCpuMs();
        QCoreApplication::sendPostedEvents();
        const double beforePaint = threadCpuMs();
        journalPage->view()->viewport()->repaint();
        firstCards.push_back(double(timer.nsecsElapsed()) / 1e6);
        firstCardsCpu.push_back(threadCpuMs() - cpuStart);
        storeCpu.push_back(pageStart - cpuStart);
        slotCpu.push_back(pageDone - pageStart);
        layoutCpu.push_back(beforePaint - beforeLayout);
        paintCpu.push_back(threadCpuMs() - beforePaint);
    }
    (void)announced;
    const QDate day(2024, 3, 1);
    for (int i = 0; i < 3 * runs; ++i) { // each of the three ranges `runs` times
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        const char *action = "";
        switch (i % 3) {
        case 0: journalPage->setRange(day, day.addDays(30 + i)), action = "a month"; break;
        case 1: journalPage->setRange(day.addDays(200), std::nullopt), action = "from a day on"; break;
        default: journalPage->setRange(std::nullopt, std::nullopt), action = "no range"; break;
        }
        (void)journalPage->view()->model()->rowCount();
        paint(app);
        runsOf(filter, action).push_back(double(t.nsecsElapsed()) / 1e6);
        runsOf(filterCpu, action).push_back(threadCpuMs() - cpu);
    }
    journalPage->setRange(std::nullopt, std::nullopt);
    const qsizetype journalRows = journalPage->view()->model()->rowCount();
    app.navigator()->pop();

    auto *ledgerPage = new GeneralLedgerPage(store);
    app.navigator()->push(ledgerPage);
    paint(app);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        ledgerPage->chooseAccount(i % 2 ? accounts.others.at(i) : QStringLiteral("acc_receivable"));
        paint(app);
        ledger.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    ledgerPage->chooseAccount(QStringLiteral("acc_receivable"));
    const qsizetype receivableRows = ledgerPage->table()->model()->rowCount();
    app.navigator()->pop();

    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        auto *page = new SubLedgerPage(store);
        app.navigator()->push(page);
        paint(app);
        subLedger.push_back(double(t.nsecsElapsed()) / 1e6);
        app.navigator()->pop();
    }

    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        auto *page = new AddJournalEntryPage(store);
        app.navigator()->push(page);
        paint(app);
        form.push_back(double(t.nsecsElapsed()) / 1e6);
        app.navigator()->pop();
    }

    std::printf(
        "accounting screens over %lld journal lines (%lld entries) and %lld accounts; journal cards shown %lld, "
        "receivables statement %lld rows\n",
        qlonglong(lineCount), qlonglong(entries.size()), qlonglong(accounts.accounts.size()), qlonglong(journalRows),
        qlonglong(receivableRows));
    std::printf("load average before: %s\n", qPrintable(loadBefore));
    // The grab paints every widget of the window again into a new pixmap: shown, not held to
    // the goal, which the cards' own paint below is.
    const auto shown = [](const char *what, const std::vector<double> &runs) {
        std::printf("%-44s median %7.1f ms  (min %6.1f, max %6.1f, %zu runs)  not checked\n", what, median(runs),
                    *std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()),
                    runs.size());
    };
    shown("general journal: store change to grabbed window", firstPage);
    shown("  the same, processor time of the UI thread", firstPageCpu);
    report("general journal: store change to painted cards", firstCards, 50);
    report("  the same, processor time of the UI thread", firstCardsCpu, 50);
    report("    of which the store after announcing", storeCpu, 50);
    report("    of which the page's slot", slotCpu, 50);
    report("    of which posted events (layout)", layoutCpu, 50);
    report("    of which the cards' paint", paintCpu, 50);
    reportEach("general journal: day filter to painted page", filter, 25);
    reportEach("  the same, processor time of the UI thread", filterCpu, 25);
    report("general ledger: account chosen to painted", ledger, 100);
    report("sub-ledger: opened to painted", subLedger, 200);
    report("manual entry form: opened to painted", form, 300);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    Preferences::install(nullptr);
    SecretStore::install(nullptr);
    UserFolders::clearOverride();
    return verdict();
}
