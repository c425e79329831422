// Times the list kit: RecordTableModel + RecordFilterProxy over 50,000 records (model
// reset, a typed search, a sort by a column), and the client register painting 2,000
// parties once they are in the store (in-process server, offscreen window).
//   list_bench [records] [runs] [parties]
#include "app/my_app.h"
#include "bench_support.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "publishing_server.h"
#include "screens/parties/publishing_clients_page.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "tables/record_filter_proxy.h"
#include "tables/record_table_model.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace Bench;

namespace {
// One record of the table. The date is text with the day in its first ten characters, which the
// date column cuts out for display.
struct Row
{
    QString party;
    QString date;
    double amount;
    QString kind;
    QString note;
};

// The order of the columns is a contract with tableBench, which searches 0, 3 and 4 and sorts by 0
// and 2. The sort keys give the amount as a number and the date as a day; compared as text, "1000"
// would come before "900".
QList<RecordColumn<Row>> columns()
{
    return {
        {.title = "العميل", .display = [](const Row &r) { return r.party; }},
        {.title = "التاريخ",
         .display = [](const Row &r) { return r.date.left(10); },
         .sortKey = [](const Row &r) { return QVariant(Filters::dayOf(r.date)); }},
        {.title = "المبلغ",
         .display = [](const Row &r) { return QString::number(r.amount, 'f', 0); },
         .sortKey = [](const Row &r) { return QVariant(r.amount); }},
        {.title = "النوع", .display = [](const Row &r) { return r.kind; }},
        {.title = "البيان", .display = [](const Row &r) { return r.note; }},
    };
}

// Makes the same records on every call, with no random source, so that runs can be compared. The
// six names and 997 branch numbers share no common factor, so a party repeats only after 5,982
// records and a sort by party meets some equal keys at the default size.
QList<Row> rows(int n)
{
    const QStringList names{"مكتبة النيل", "دار الشروق", "مطبعة الأمل", "مكتبة مدبولي", "دار المعارف", "Dar Alef"};
    const QStringList kinds{"قبض", "صرف", "فاتورة مبيعات", "مرتجع مبيعات"};
    QList<Row> out;
    out.reserve(n);
    const QDate start(2020, 1, 1);
    for (int i = 0; i < n; ++i)
        out.append({names.at(i % names.size()) + QStringLiteral(" فرع %1").arg(i % 997),
                    start.addDays((i * 7919) % 1800).toString("yyyy-MM-dd") + QStringLiteral(" 10:30"),
                    double((i * 104729) % 100000) / 10.0, kinds.at(i % kinds.size()),
                    QStringLiteral("بيان الحركة رقم %1").arg(i)});
    return out;
}

double timeMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

// Measures the model and proxy without a view. Each round goes back to an unfiltered, unsorted
// list, then times the reset, the searches and the two sorts in that order; the search is cleared
// before the sorts, so they work on all the records.
void tableBench(int records, int runs)
{
    const QList<Row> data = rows(records);
    RecordTableModel<Row> model(columns());
    RecordFilterProxy proxy;
    proxy.setSourceModel(&model);
    proxy.setSearchColumns({0, 3, 4});
    model.setRecords(data);

    std::vector<double> reset, sortText, sortNumber;
    Actions search;
    // The queries aim at different columns: a party name, a branch number, a kind and a note. The
    // last differs in case from the Latin name in the data.
    const QStringList queries{"النيل", "فرع 12", "صرف", "رقم 4999", "dar"};
    for (int i = 0; i < runs; ++i) {
        proxy.setSearchText({});
        // Column -1 is Qt's way of going back to the order of the source, so the reset below is
        // not charged for the last round's sort.
        proxy.sort(-1);
        // The proxy maps rows lazily: asking for the row count and the first row makes it do
        // the work a view would ask for at once.
        const auto settle = [&proxy] {
            (void)proxy.rowCount();
            (void)proxy.index(0, 0).data();
        };
        reset.push_back(timeMs([&] {
            model.setRecords(data);
            settle();
        }));
        // Typed one key at a time, as a user does after the list came in: each prefix of each
        // query is an action of its own.
        for (const QString &query : queries) {
            // "dar" gives three actions, "d", "da" and "dar"; the five queries make 25 in each
            // round.
            for (qsizetype typed = 1; typed <= query.size(); ++typed)
                runsOf(search, query.left(typed).toStdString()).push_back(timeMs([&] {
                    proxy.setSearchText(query.left(typed));
                    settle();
                }));
            // Cleared outside the timing, so the first letter of the next query filters the full
            // list and not what the last query left.
            proxy.setSearchText({});
            settle();
        }
        // The direction alternates between rounds, ascending in even ones, so both are among the
        // samples.
        sortText.push_back(timeMs([&] {
            proxy.sort(0, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
            settle();
        }));
        sortNumber.push_back(timeMs([&] {
            proxy.sort(2, i % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
            settle();
        }));
    }
    std::printf("%d records\n", records);
    report("model reset", reset, 50);
    reportEach("search, one keystroke (3 columns)", search, 50);
    report("sort by a text column", sortText, 100);
    report("sort by a number column", sortNumber, 100);
}

// Fills a server running in this process through the real API, opens the client register on it,
// then times how long a changed list takes to reach the screen. The order matters: the server
// starts, the session gets its address, the app logs in, and only then are clients added.
void registerBench(int parties, int runs)
{
    QTemporaryDir dir;
    Preferences::install(std::make_unique<Preferences>(dir.filePath("prefs.ini")));
    SecretStore::install(std::make_shared<MemorySecretStore>());
    UserFolders::setOverride(dir.filePath("Documents"), dir.filePath("Downloads"));

    pubserver::ServerConfig config;
    // Port 0 lets the system pick a free port; the real one is known only after start, so the
    // address is built below it.
    config.port = 0;
    config.dataDir = dir.filePath("server").toStdString();
    config.adminPassword = "bench-password";
    config.passwordIterations = 1000;
    pubserver::Server server(config);
    server.start();
    const QString apiBase = QStringLiteral("http://127.0.0.1:%1/api").arg(server.port());
    await(ApiSession::setServerUrl(apiBase));

    MyApp app;
    app.openWindow(new QWidget);
    app.window()->resize(1280, 800);
    await(app.userProvider()->login("admin", "bench-password"));
    // Ends up as the last client added, id included, so the updates below change an existing
    // record.
    PublishingClient changed;
    for (int i = 0; i < parties; ++i) {
        PublishingClient p;
        p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.companyName = QStringLiteral("مكتبة رقم %1").arg(i);
        p.managerName = QStringLiteral("مدير %1").arg(i);
        p.address = QStringLiteral("شارع %1، القاهرة").arg(i);
        p.mobile1 = QStringLiteral("0100%1").arg(i, 7, 10, QLatin1Char('0'));
        p.isWhatsApp1 = i % 2;
        await(ApiService::addClient(p));
        changed = p;
    }
    auto *page = new PublishingClientsPage(app.publishingProvider());
    app.navigator()->replace(page);
    PublishingProvider *store = app.publishingProvider();
    // Sleeps until an event arrives instead of spinning. The first load has to be over before the
    // signal is connected, or its announcement could be mixed up with the measured ones.
    while (store->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // An untimed first paint, so that one-time layout and font work stays out of the samples.
    app.window()->grab();

    // From the moment the store announces the list to a full paint of the window. One party
    // changes before each fetch: an unchanged list is answered "not modified" and never
    // announced. A run the store did not announce counts as over the limit.
    QElapsedTimer timer;
    QObject::connect(store, &PublishingProvider::clientsChanged, [&] { timer.start(); });
    std::vector<double> paint;
    for (int i = 0; i < runs; ++i) {
        changed.companyName = QStringLiteral("مكتبة معدلة %1").arg(i);
        await(ApiService::updateClient(changed));
        // Drops the start left by the previous run or by the update itself, so the timer is valid
        // below only if the list was announced after this point.
        timer.invalidate();
        await(store->fetchClients());
        app.window()->grab();
        // The time covers the paint and whatever else runs after the announcement, but not the
        // wait for it. A billion milliseconds marks a run without one.
        paint.push_back(timer.isValid() ? double(timer.nsecsElapsed()) / 1e6 : 1e9);
    }
    std::printf("register with %lld parties\n", qlonglong(page->entries().size()));
    report("store change to painted register", paint, 100);
    // Takes the replacements out again, since the temporary directory they point to goes away when
    // this function returns.
    Preferences::install(nullptr);
    SecretStore::install(nullptr);
    UserFolders::clearOverride();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 50000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    const int parties = argc > 3 ? std::atoi(argv[3]) : 2000;
    tableBench(records, runs);
    registerBench(parties, runs);
    return verdict();
}
