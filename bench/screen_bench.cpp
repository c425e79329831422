// Every entry of the side menu opened after a full load, the way the menu opens it (the
// entry's factory from AppScreens::menu(), put on the window's screen stack), against the
// stand-in server run as a process of its own on a generated data folder, so that the
// memory measured is the client's alone. For each screen:
//   - blocked: the screen built, put in the window and painted (the interface thread held);
//   - ready: until its stores are idle (no request under way, no store loading, no pool work);
//   - stall: the longest gap of a timer ticking every 2 ms on the interface thread, from the
//     first paint until ready, and while every store reads its lists again with it shown.
// Then the process's resident memory after every screen was opened twice.
//
//   screen_bench [--scale S] [--data DIR] [--password P] [--server PATH] [--only TITLE]
//
// DIR (default /tmp/screen-bench-S) is generated at scale S (default 1) when it holds no
// database, and kept for later runs.
#include "app/app_screens.h"
#include "app/my_app.h"
#include "bench_dataset.h"
#include "bench_support.h"
#include "platform/large_blocks.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_employee_provider.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "server_process.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "widgets/app_shell.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace Bench;

namespace {

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// The longest gap between two ticks of a timer on the interface thread since the last reset:
// how long the window could not answer.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(2);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, msSince(m_since));
            m_since.restart();
        });
    }
    void reset()
    {
        m_longest = 0;
        m_since.restart();
        m_timer.start();
    }
    // The longest gap, the one still open counted too.
    double longest() const { return std::max(m_longest, msSince(m_since)); }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

// The stores made so far (each is made on its first read), to ask whether they load.
QList<QPointer<QObject>> stores;

bool storesLoading()
{
    for (const QPointer<QObject> &s : std::as_const(stores)) {
        if (!s) continue;
        if (auto *p = qobject_cast<PublishingProvider *>(s); p && p->isLoading()) return true;
        if (auto *p = qobject_cast<AccountingProvider *>(s); p && p->isLoading()) return true;
        if (auto *p = qobject_cast<PublishingEmployeeProvider *>(s); p && p->isLoading()) return true;
        if (auto *p = qobject_cast<UserProvider *>(s); p && p->isLoading()) return true;
    }
    return false;
}

// Runs the event loop until nothing is under way for a few turns in a row (a chain of loads
// starts its next request a turn after the last ends). False when `limitMs` passed first.
bool waitIdle(int limitMs)
{
    QElapsedTimer t;
    t.start();
    int quiet = 0;
    while (quiet < 5 && t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The screens a replacement let go, deleted as the program's event loop deletes them:
        // processEvents outside a running loop leaves them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool busy = ApiTransport::requestsUnderWay() > 0 || storesLoading()
                          || QThreadPool::globalInstance()->activeThreadCount() > 0;
        quiet = busy ? 0 : quiet + 1;
        // A pause each turn, busy or not: spinning here would take a core from the pool
        // threads a screen builds on, as the program's idle event loop does not.
        QThread::msleep(1);
    }
    return quiet >= 5;
}

struct Entry
{
    QString title;
    std::function<QWidget *()> open;
};

struct Figures
{
    double blocked = 0, ready = 0, openingStall = 0, reloadStall = 0, reload = 0;
    bool settled = true;
};

Figures openScreen(MyApp &root, StallMeter &meter, const Entry &entry, bool reload)
{
    Figures f;
    AppShell *shell = AppShell::instance();
    QElapsedTimer t;
    t.start();
    shell->replaceTop(shell->screenStack(root.navigator()), entry.open());
    (void)root.window()->grab();
    f.blocked = msSince(t);
    meter.reset();
    f.settled = waitIdle(120000);
    f.ready = msSince(t);
    f.openingStall = meter.longest();
    if (reload) {
        QElapsedTimer r;
        r.start();
        meter.reset();
        root.reloadStores();
        f.settled = waitIdle(120000) && f.settled;
        f.reloadStall = meter.longest();
        f.reload = msSince(r);
    }
    meter.stop();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program does at its start.
    LargeBlocks::mapSeparately();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    double scale = 1;
    QString data;
    QString only;
    QString password = QStringLiteral("bench-admin-password");
    QString serverPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/publishing-server");
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (args.at(i) == u"--scale")
            scale = next.toDouble(), ++i;
        else if (args.at(i) == u"--data")
            data = next, ++i;
        else if (args.at(i) == u"--password")
            password = next, ++i;
        else if (args.at(i) == u"--server")
            serverPath = next, ++i;
        else if (args.at(i) == u"--only")
            only = next, ++i;
        else {
            std::fprintf(stderr, "usage: screen_bench [--scale S] [--data DIR] [--password P] [--server PATH] "
                                 "[--only TITLE]\n");
            return 2;
        }
    }
    if (scale <= 0) scale = 1;
    if (data.isEmpty()) data = QStringLiteral("/tmp/screen-bench-%1").arg(scale);
    if (!QFile::exists(data + QStringLiteral("/main.sqlite3"))) {
        QElapsedTimer t;
        t.start();
        BenchDataset::generate(data.toStdString(), scale);
        std::printf("generated scale %g in %.1f s\n", scale, msSince(t) / 1000);
    }

    QTemporaryDir dir;
    QProcess server;
    if (!Bench::startServerProcess(server, dir, serverPath, data, password)) return 1;

    std::printf("scale %g, load average before: %s\n", scale, qPrintable(loadAverage()));
    {
        MyApp root;
        QObject::connect(&root, &MyApp::storeCreated, &root, [](QObject *store) { stores.append(store); });
        await(root.userProvider()->login(QStringLiteral("admin"), password));
        // The full load, as after a login.
        QElapsedTimer t;
        t.start();
        PublishingProvider *store = root.publishingProvider();
        if (!waitIdle(300000)) std::printf("the full load did not end\n");
        std::printf("full load: %.0f ms (%lld books, %lld sales invoices, %lld client movements)%s\n", msSince(t),
                    qlonglong(store->books().size()), qlonglong(store->salesInvoices().size()),
                    qlonglong(store->clientTransactions().size()),
                    store->hasLoadError() ? qPrintable(QStringLiteral("; FAILED: ") + store->lastLoadError()) : "");
        root.openWindow(new QWidget);
        root.window()->resize(1366, 768);
        waitIdle(10000);
        std::printf("resident after the full load: %.1f MB\n", residentMb());

        QList<Entry> entries;
        for (const AppScreens::MenuSection &section : AppScreens::menu())
            for (const AppScreens::MenuGroup &group : section)
                for (const AppScreens::MenuEntry &entry : group.entries)
                    if (only.isEmpty() || entry.title == only) entries.append({entry.title, entry.open});

        StallMeter meter;
        double residentFirst = 0;
        for (int round = 1; round <= 2; ++round) {
            std::printf("round %d (load average %s)\n", round, qPrintable(loadAverage()));
            for (const Entry &entry : std::as_const(entries)) {
                // The lists reload with the screen shown in the first round.
                const Figures f = openScreen(root, meter, entry, round == 1);
                // One line per screen: every figure against its goal, and the screen's verdict.
                bool ok = true;
                const auto figure = [&ok](const char *what, double value, double limit) {
                    const bool within = value <= limit;
                    ok = ok && within;
                    return QStringLiteral("%1 %2 ms%3")
                        .arg(QLatin1String(what))
                        .arg(value, 0, 'f', 0)
                        .arg(within ? QString() : QStringLiteral(" (over %1)").arg(limit, 0, 'f', 0));
                };
                QStringList figures{figure("blocked", f.blocked, 300), figure("ready", f.ready, 1000),
                                    figure("longest stall", f.openingStall, 100)};
                if (round == 1)
                    figures << figure("reloaded in", f.reload, 1e9)
                            << figure("stall while reloading", f.reloadStall, 100);
                if (!f.settled) {
                    figures << QStringLiteral("NOT IDLE after 120 s");
                    ok = false;
                }
                if (!ok) ++overs();
                std::printf("  %s: %s  %s\n", entry.title.toUtf8().constData(),
                            figures.join(QStringLiteral(", ")).toUtf8().constData(), ok ? "ok" : "OVER");
                std::fflush(stdout);
            }
            // The last screen stays; the home screen lets every other one go.
            AppShell::instance()->replaceTop(AppShell::instance()->screenStack(root.navigator()),
                                             AppScreens::dashboard());
            waitIdle(30000);
            QThread::msleep(500);
            waitIdle(30000);
            const double resident = residentMb();
            std::printf("resident after round %d: %.1f MB\n", round, resident);
            if (round == 1) residentFirst = resident;
        }
        const double resident = residentMb();
        check("resident memory after every screen opened twice", resident, 500, "MB");
        check("resident memory, second round against the first", resident, residentFirst * 1.1 + 5, "MB");
        await(ApiSession::logout());
    }
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    server.terminate();
    server.waitForFinished(10000);
    return verdict();
}
