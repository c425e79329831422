// The client's full load through PublishingProvider against the stand-in server run as a
// process of its own on a data folder (one made by generate_dataset, see bench/README.md),
// so that the resident memory measured is the client's alone:
//   - the full load's time, then the peak and resident memory it left;
//   - the resident memory after each of a few more full loads (it must stay flat);
//   - per list, the answer's bytes, the time to fetch them, the bare QJsonDocument::fromJson
//     of those bytes, and the client's decode of them (answer body to records) on one
//     thread: a piece at a time from the bytes where the client reads so, else whole. Also
//     the decode through a parsed document of the whole answer, and the client's decode in
//     pieces with the pool's threads helping, as it runs on long lists.
//
//   client_load_bench --data DIR [--password P] [--server PATH] [--reloads 3]
//                     [--seed SCALE]   (posts a small dataset first into an empty DIR)
//                     [--preferences FILE]   (the client's, kept from run to run: a start at
//                                             an office the client knows)
#include "bench_support.h"
#include "models/app_exception.h"
#include "models/json_read.h"
#include "platform/large_blocks.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/accounting_provider.h"
#include "providers/publishing_provider.h"
#include "server_process.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/api_transport.h"
#include "services/document_reader.h"
#include "services/list_readers.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace Bench;

namespace {

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Kilobytes of a /proc/self/status line ("VmRSS", "VmHWM").
double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Processor time and minor page faults of the calling thread ("thread-self") or of the
// whole process ("self"): a busy machine stretches the wall clock, much less these.
struct Cpu
{
    double userMs = 0;
    double systemMs = 0;
    double faults = 0;
};

Cpu cpuOf(const char *which)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(QLatin1String(which)));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = file.readAll();
    // The fields after the command's closing parenthesis: state is field 3.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    return Cpu{fields.value(11).toDouble() * tick, fields.value(12).toDouble() * tick, fields.value(7).toDouble()};
}

Cpu operator-(const Cpu &a, const Cpu &b)
{
    return Cpu{a.userMs - b.userMs, a.systemMs - b.systemMs, a.faults - b.faults};
}

QString cpuText(const Cpu &main, const Cpu &all)
{
    return QStringLiteral("interface thread %1 ms (user %2, system %3, %4 page faults); whole process %5 ms "
                          "(user %6, system %7, %8 page faults)")
        .arg(main.userMs + main.systemMs, 0, 'f', 0)
        .arg(main.userMs, 0, 'f', 0)
        .arg(main.systemMs, 0, 'f', 0)
        .arg(main.faults, 0, 'f', 0)
        .arg(all.userMs + all.systemMs, 0, 'f', 0)
        .arg(all.userMs, 0, 'f', 0)
        .arg(all.systemMs, 0, 'f', 0)
        .arg(all.faults, 0, 'f', 0);
}

// Lets the event loop run for a second (the store frees what a load replaced on a thread
// of its own).
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// The longest the interface thread went without turning its event loop while it lives: a
// timer asks every 5 ms, and each late turn is a stall of that much less the 5 ms.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double now = msSince(m_clock);
            m_longest = std::max(m_longest, now - m_last - kTickMs);
            m_last = now;
        });
        m_clock.start();
        m_timer.start(int(kTickMs));
    }
    double longestMs() const { return std::max(m_longest, msSince(m_clock) - m_last - kTickMs); }

private:
    static constexpr double kTickMs = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

// Opening the bank, the house treasury or the accounting home: the screen's list and the
// parties (none for the accounting home: `fetch` null) and the accounts with the journal,
// requested together as the screens start them.
struct Opening
{
    double readyMs = 0; // until every load has ended
    double blockedMs = 0; // the interface thread's processor time meanwhile
    double stallMs = 0; // the longest it went without turning its event loop
};

Opening openScreen(PublishingProvider &store, AccountingProvider &accounting,
                   QCoro::Task<void> (PublishingProvider::*fetch)())
{
    const StallWatch watch;
    const double cpu0 = threadCpuMs();
    QElapsedTimer clock;
    clock.start();
    if (fetch) {
        auto all = [](QCoro::Task<void> list, QCoro::Task<void> parties, QCoro::Task<void> books) -> QCoro::Task<void> {
            co_await list;
            co_await parties;
            co_await books;
        };
        await(all((store.*fetch)(), store.fetchClients(), accounting.loadData()));
    } else {
        await(accounting.loadData());
    }
    return Opening{msSince(clock), threadCpuMs() - cpu0, watch.longestMs()};
}

// Starts the peak (VmHWM) again from the present resident size.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A small business posted through the API, for trying the benchmark without a generated
// folder: scale 1 would be 10,000 books, 2,000 parties, 50,000 sales and 20,000 purchase
// invoices of 3 lines.
void seed(double scale)
{
    const int books = std::max(10, int(10000 * scale));
    const int parties = std::max(4, int(2000 * scale));
    const int sales = int(50000 * scale);
    const int purchases = int(20000 * scale);
    std::fprintf(stderr, "seeding %d books, %d parties, %d sales, %d purchases...\n", books, parties, sales, purchases);
    QList<PublishingBook> catalogue;
    for (int i = 0; i < books; ++i) {
        PublishingBook b;
        b.id = newId();
        b.bookName = QStringLiteral("كتاب رقم %1 Title").arg(i);
        b.authorName = QStringLiteral("مؤلف %1").arg(i % 300);
        b.publicationYear = QString::number(1990 + i % 35);
        b.price = 50 + i % 200 + 0.5;
        b.cost = 20 + i % 100;
        b.depositNumber = QStringLiteral("%1/2024").arg(i);
        b.isbn = QStringLiteral("978-%1").arg(i, 7, 10, QLatin1Char('0'));
        b.publisherName = QStringLiteral("دار %1").arg(i % 40);
        b.quantity = 1000;
        await(ApiService::saveBook(b));
        catalogue << b;
    }
    QList<PublishingClient> clients;
    for (int i = 0; i < parties; ++i) {
        PublishingClient c;
        c.id = newId();
        c.companyName = QStringLiteral("مكتبة العميل %1").arg(i);
        c.managerName = QStringLiteral("مدير %1").arg(i);
        c.mobile1 = QStringLiteral("0100%1").arg(i, 7, 10, QLatin1Char('0'));
        c.isSupplier = i % 5 == 0;
        await(ApiService::addClient(c));
        clients << c;
    }
    for (int n = 0; n < sales; ++n) {
        const PublishingClient &c = clients.at(n % clients.size());
        PublishingSalesInvoice invoice;
        invoice.id = newId();
        invoice.number = n + 1;
        invoice.date =
            QDate(2024, 1, 1).addDays(n % 700).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:30");
        invoice.partyId = c.id;
        invoice.partyName = c.companyName;
        invoice.paymentSource = QStringLiteral("bank");
        QList<PublishingSaleItem> items;
        for (int l = 0; l < 3; ++l) {
            const PublishingBook &b = catalogue.at((n * 3 + l) % catalogue.size());
            PublishingSaleItem item;
            item.id = newId();
            item.bookId = b.id;
            item.bookName = b.bookName;
            item.quantity = 1 + l;
            item.price = b.price;
            item.total = b.price * item.quantity;
            item.cost = b.cost;
            invoice.total += item.total;
            items << item;
        }
        invoice.netTotal = invoice.total;
        await(ApiService::saveSalesInvoice(invoice, items));
    }
    for (int n = 0; n < purchases; ++n) {
        const PublishingClient &c = clients.at((n * 5) % clients.size());
        PublishingPurchaseInvoice invoice;
        invoice.id = newId();
        invoice.number = n + 1;
        invoice.date =
            QDate(2024, 1, 1).addDays(n % 700).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00");
        invoice.partyId = c.id;
        invoice.partyName = c.companyName;
        invoice.paymentSource = QStringLiteral("bank");
        QList<PublishingPurchaseItem> items;
        for (int l = 0; l < 3; ++l) {
            const PublishingBook &b = catalogue.at((n * 3 + l) % catalogue.size());
            PublishingPurchaseItem item;
            item.id = newId();
            item.bookId = b.id;
            item.bookName = b.bookName;
            item.authorName = b.authorName;
            item.quantity = 2;
            item.price = b.cost;
            item.total = b.cost * 2;
            invoice.total += item.total;
            items << item;
        }
        invoice.netTotal = invoice.total;
        await(ApiService::savePurchaseInvoice(invoice, items));
    }
}

// The client's decode of a list answer: the REST client's own reader.
template <typename Document, typename Line>
qsizetype documents(const ApiResponse &r)
{
    return DocumentReader::read<Document, Line>(r.array()).size();
}

template <typename Document, typename Line>
qsizetype storedDocuments(const ApiResponse &r, const char *what)
{
    return DocumentReader::StoredReader<Document, Line>{what}(r.array()).size();
}

template <typename T>
qsizetype records(const ApiResponse &r)
{
    return ListReaders::readList<T>(r.array()).size();
}

// The same readers as the client runs them on a long list: a piece at a time, each piece
// scanned from the bytes, on this thread and `helpers` idle threads of the pool.
template <typename Document, typename Line>
qsizetype documentsInPieces(ApiResponse r, int helpers)
{
    return ListReaders::readInPieces<Document>(r, DocumentReader::Reader<Document, Line>{},
                                               ListReaders::kListPieceBytes, helpers)
        .size();
}

template <typename Document, typename Line>
qsizetype storedInPieces(ApiResponse r, int helpers, const char *what)
{
    return ListReaders::readInPieces<Document>(r, DocumentReader::StoredReader<Document, Line>{what},
                                               ListReaders::kListPieceBytes, helpers)
        .size();
}

template <typename T>
qsizetype recordsInPieces(ApiResponse r, int helpers)
{
    return ListReaders::readInPieces<T>(r, ListReaders::ListReader<T>{}, ListReaders::kListPieceBytes, helpers).size();
}

struct ListDecode
{
    const char *name;
    QString path;
    std::function<qsizetype(const ApiResponse &)> decode;
    // The client's decode in pieces, with so many helping threads; none where the client
    // reads the list whole.
    std::function<qsizetype(ApiResponse, int)> pieces = nullptr;
};

// The paths of the full load's lists.
const QStringList kFullLoadPaths{
    QStringLiteral("/books/categories"),
    QStringLiteral("/books"),
    QStringLiteral("/clients?isSupplier=false"),
    QStringLiteral("/clients?isSupplier=true"),
    QStringLiteral("/sales-invoices"),
    QStringLiteral("/sales-returns"),
    QStringLiteral("/quotations"),
    QStringLiteral("/packing-lists"),
    QStringLiteral("/purchase-invoices"),
    QStringLiteral("/purchase-returns"),
    QStringLiteral("/client-transactions"),
    QStringLiteral("/house-treasury"),
};

// A bare client's first load, the yardstick of the client's: the server started afresh on the
// same folder, the login, then the full load's lists asked for one after another, their bytes
// taken and nothing read from them. -1 when the server did not start again.
double bareFirstLoad(QProcess &server, const QTemporaryDir &dir, const QString &serverPath, const QString &data,
                     const QString &password)
{
    server.terminate();
    server.waitForFinished(10000);
    if (!Bench::startServerProcess(server, dir, serverPath, data, password)) return -1;
    await(ApiSession::login(QStringLiteral("admin"), password));
    const QByteArray serverStat = QByteArray::number(server.processId());
    const Cpu clientBefore = cpuOf("self"), serverBefore = cpuOf(serverStat.constData());
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    for (const QString &path : kFullLoadPaths)
        bytes += await(ApiTransport::send(ApiRequest::get(path).failure(QStringLiteral("fetch")))).bytes.size();
    const double ms = msSince(clock);
    const Cpu client = cpuOf("self") - clientBefore, served = cpuOf(serverStat.constData()) - serverBefore;
    std::printf("a bare client's first load: %.0f ms for %lld bytes, the lists asked for one after another from a "
                "server just started\n"
                "  processor time: client %.0f ms (%.0f page faults), server %.0f ms\n",
                ms, qlonglong(bytes), client.userMs + client.systemMs, client.faults, served.userMs + served.systemMs);
    return ms;
}

// What this machine charges for a fresh page: the first write to each 4 KB page of a new
// anonymous mapping, the fastest of three rounds, in microseconds a page. A first start
// writes its records into fresh pages (some 5,000 at a tenth of the reference office), and
// the figure differs from machine to machine by several times (a virtual machine's shadow
// page tables): the load's figures are read beside it.
double firstTouchMicroseconds()
{
    constexpr std::size_t kBytes = 16 * 1024 * 1024;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    double fastest = -1;
    for (int round = 0; round < 3; ++round) {
        void *block = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) return -1;
        auto *bytes = static_cast<volatile char *>(block);
        QElapsedTimer clock;
        clock.start();
        for (std::size_t at = 0; at < kBytes; at += page)
            bytes[at] = 1;
        const double us = double(clock.nsecsElapsed()) / 1e3 / double(kBytes / page);
        munmap(block, kBytes);
        fastest = fastest < 0 ? us : std::min(fastest, us);
    }
    return fastest;
}

} // namespace

// The reference of the decode ratio: QJsonDocument::fromJson of a file's bytes, in a process
// that has done nothing else (a parse timed inside the benchmark after the loads ran slower,
// on a heap grown and scattered by them, and flattered the client). Like the client's
// decode, which runs on memory kept from the runs before it, the reference keeps its memory
// between runs: freed blocks stay in the heap instead of going back to the system, and a
// first run warms them, so that no run pays fresh page faults the client does not pay.
int bareParse(const QString &path)
{
#if defined(__GLIBC__)
    // No block of its own from the system for a large allocation, none handed back.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QByteArray bytes = file.readAll();
    qsizetype count = QJsonDocument::fromJson(bytes).array().size();
    double fastest = 1e12;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        clock.start();
        count = QJsonDocument::fromJson(bytes).array().size();
        fastest = std::min(fastest, msSince(clock));
    }
    std::printf("%.3f %lld\n", fastest, qlonglong(count));
    return 0;
}

// Runs bareParse over the bytes in a new process of this program; -1 when it failed.
double bareParseElsewhere(const QByteArray &bytes)
{
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return -1;
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-parse"), file.fileName()});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return -1;
    return QString::fromLatin1(child.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0).toDouble();
}

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--bare-parse") == 0) return bareParse(QString::fromLocal8Bit(argv[2]));
    // An allocator preloaded for a measurement is the client's alone: not the server's, nor
    // the bare parse's.
    unsetenv("LD_PRELOAD");
    // As the program does at its start.
    LargeBlocks::mapSeparately();
    QCoreApplication app(argc, argv);
    QString data;
    QString password = QStringLiteral("bench-admin-password");
    QString serverPath = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/publishing-server");
    int reloads = 3;
    double seedScale = 0;
    bool loadsOnly = false;
    bool firstLoadOnly = false;
    QString preferences;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (args.at(i) == u"--data")
            data = next, ++i;
        else if (args.at(i) == u"--password")
            password = next, ++i;
        else if (args.at(i) == u"--server")
            serverPath = next, ++i;
        else if (args.at(i) == u"--reloads")
            reloads = next.toInt(), ++i;
        else if (args.at(i) == u"--seed")
            seedScale = next.toDouble(), ++i;
        else if (args.at(i) == u"--loads-only")
            loadsOnly = true;
        else if (args.at(i) == u"--first-load-only")
            firstLoadOnly = true;
        else if (args.at(i) == u"--preferences")
            preferences = next, ++i;
        else {
            std::fprintf(
                stderr,
                "usage: client_load_bench --data DIR [--password P] [--server PATH] [--reloads N] [--seed SCALE] "
                "[--preferences FILE] [--loads-only | --first-load-only]\n");
            return 2;
        }
    }
    if (data.isEmpty()) {
        std::fprintf(stderr, "--data DIR is required\n");
        return 2;
    }
    QDir().mkpath(data);

    QTemporaryDir dir;
    QProcess server;
    if (!Bench::startServerProcess(server, dir, serverPath, data, password)) return 1;
    if (!preferences.isEmpty()) {
        // The program's start at an office it knows: what the last run kept (the long lists'
        // sizes, which size the reading threads' room at the login) is read from there.
        const QString url = ApiSession::baseUrl();
        Preferences::install(std::make_unique<Preferences>(preferences));
        Preferences::instance().setString(QStringLiteral("server_url"), url);
    }
    std::printf("reading threads' room at the login: %s\n",
                preferences.isEmpty() ? "none (a first start)" : "as the last run's lists size it");
    await(ApiSession::login(QStringLiteral("admin"), password));
    if (seedScale > 0) seed(seedScale);

    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    std::printf("a fresh page's first touch on this machine: %.1f us\n", firstTouchMicroseconds());
    std::printf("resident before the load: %.1f MB\n", statusMb("VmRSS"));

    // The full load, as the program does it when the store is first read.
    resetPeak();
    const QByteArray serverStat = QByteArray::number(server.processId());
    const Cpu mainBefore = cpuOf("thread-self"), allBefore = cpuOf("self"),
              serverBefore = cpuOf(serverStat.constData());
    auto *store = new PublishingProvider;
    QElapsedTimer clock;
    clock.start();
    {
        QEventLoop loop;
        QObject::connect(store, &PublishingProvider::changed, &loop, [&] {
            if (!store->isLoading()) loop.quit();
        });
        if (store->isLoading()) loop.exec();
    }
    const double loadMs = msSince(clock);
    const Cpu loadMain = cpuOf("thread-self") - mainBefore, loadAll = cpuOf("self") - allBefore;
    const Cpu loadServer = cpuOf(serverStat.constData()) - serverBefore;
    if (store->hasLoadError()) std::printf("LOAD FAILED: %s\n", qPrintable(store->lastLoadError()));
    std::printf("full load: %.0f ms (books %lld, clients %lld, suppliers %lld, sales %lld, sales returns %lld, "
                "quotations %lld, packing lists %lld, purchases %lld, purchase returns %lld, client movements %lld, "
                "house movements %lld)\n",
                loadMs, qlonglong(store->books().size()), qlonglong(store->clients().size()),
                qlonglong(store->suppliers().size()), qlonglong(store->salesInvoices().size()),
                qlonglong(store->salesReturns().size()), qlonglong(store->quotations().size()),
                qlonglong(store->packingLists().size()), qlonglong(store->purchaseInvoices().size()),
                qlonglong(store->purchaseReturns().size()), qlonglong(store->clientTransactions().size()),
                qlonglong(store->houseTransactions().size()));
    std::printf("  processor time: %s\n", qPrintable(cpuText(loadMain, loadAll)));
    std::printf("  processor time of the server: %.0f ms (user %.0f, system %.0f, %.0f page faults)\n",
                loadServer.userMs + loadServer.systemMs, loadServer.userMs, loadServer.systemMs, loadServer.faults);
    settle();
    std::printf("memory after the load: peak %.1f MB, resident %.1f MB\n", statusMb("VmHWM"), statusMb("VmRSS"));
    const double residentAfterLoad = statusMb("VmRSS");
    check("full load", loadMs, 1000);
    if (firstLoadOnly) {
        // For a profile of the start-up load alone.
        delete store;
        const double bare = bareFirstLoad(server, dir, serverPath, data, password);
        check("first full load against a bare client's", bare > 0 ? loadMs / bare : 1e9, 1.0, "x");
        server.terminate();
        server.waitForFinished(10000);
        return verdict();
    }

    QList<double> reloadMs;
    for (int i = 0; i < reloads; ++i) {
        const Cpu main0 = cpuOf("thread-self"), all0 = cpuOf("self");
        clock.restart();
        await(store->init());
        reloadMs << msSince(clock);
        const Cpu main1 = cpuOf("thread-self"), all1 = cpuOf("self");
        // The replaced lists are freed, and the heap trimmed, on the store's own thread just
        // after: the resident size is read once that is done.
        settle();
        std::printf("reload %d: %.0f ms, resident %.1f MB, peak %.1f MB\n  processor time: %s\n", i + 1,
                    reloadMs.last(), statusMb("VmRSS"), statusMb("VmHWM"),
                    qPrintable(cpuText(main1 - main0, all1 - all0)));
        check(qPrintable(QStringLiteral("reload %1 of unchanged lists").arg(i + 1)), reloadMs.last(), 100);
    }
    // The peak over the first load and the reloads, and the resident size flat across them
    // (a tenth more than after the first load at most).
    check("memory peak over the loads", statusMb("VmHWM"), 400, "MB");
    check("resident after the reloads", statusMb("VmRSS"), residentAfterLoad * 1.1 + 5, "MB");

    // The screens that reload the journal on every opening, opened in turn, each several
    // times; the first opening loads the journal, every later one finds it unchanged.
    {
        AccountingProvider accounting;
        struct Screen
        {
            const char *name;
            QCoro::Task<void> (PublishingProvider::*fetch)();
        };
        const Screen screens[] = {{"bank", &PublishingProvider::fetchBankTransactions},
                                  {"house treasury", &PublishingProvider::fetchHouseTransactions},
                                  {"accounting home", nullptr}};
        const Cpu all0 = cpuOf("self");
        const Opening first = openScreen(*store, accounting, screens[0].fetch);
        settle();
        std::printf(
            "first opening of the bank (journal of %lld entries): ready %.0f ms, interface thread busy %.0f ms, "
            "longest stall %.0f ms, resident %.1f MB\n  processor time of the process: %.0f ms\n",
            qlonglong(accounting.journalEntries().size()), first.readyMs, first.blockedMs, first.stallMs,
            statusMb("VmRSS"), (cpuOf("self") - all0).userMs + (cpuOf("self") - all0).systemMs);
        check("first opening of the bank, interface thread busy", first.blockedMs, 300);
        check("first opening of the bank, longest stall", first.stallMs, 100);
        const double residentAfterFirst = statusMb("VmRSS");
        for (int round = 0; round < 3; ++round) {
            for (const Screen &screen : screens) {
                const Opening again = openScreen(*store, accounting, screen.fetch);
                std::printf("reopening the %s: ready %.0f ms, interface thread busy %.1f ms, longest stall %.1f ms, "
                            "resident %.1f MB\n",
                            screen.name, again.readyMs, again.blockedMs, again.stallMs, statusMb("VmRSS"));
                check(qPrintable(QStringLiteral("reopening the %1, ready").arg(QLatin1String(screen.name))),
                      again.readyMs, 1000);
                check(qPrintable(
                          QStringLiteral("reopening the %1, interface thread busy").arg(QLatin1String(screen.name))),
                      again.blockedMs, 300);
                check(qPrintable(QStringLiteral("reopening the %1, longest stall").arg(QLatin1String(screen.name))),
                      again.stallMs, 100);
            }
        }
        settle();
        std::printf("resident after the reopenings: %.1f MB\n", statusMb("VmRSS"));
        check("resident after the reopenings", statusMb("VmRSS"), residentAfterFirst + 5, "MB");
    }
    delete store;
    std::printf("resident with the store gone: %.1f MB\n", statusMb("VmRSS"));
#if defined(__GLIBC__)
    // What stays once free memory is handed back is held by something, not lost to gaps.
    malloc_trim(0);
    std::printf("resident with the store gone and the heap trimmed: %.1f MB\n", statusMb("VmRSS"));
#endif

    if (loadsOnly) {
        std::printf("load average after: %s\n", qPrintable(loadAverage()));
        server.terminate();
        server.waitForFinished(10000);
        return verdict();
    }
    // Per list: the bytes, their fetch, the bare parse and the client's decode.
    const QList<ListDecode> lists{
        {"categories", QStringLiteral("/books/categories"), records<BookCategory>, recordsInPieces<BookCategory>},
        {"books", QStringLiteral("/books"), records<PublishingBook>, recordsInPieces<PublishingBook>},
        {"clients", QStringLiteral("/clients?isSupplier=false"), records<PublishingClient>,
         recordsInPieces<PublishingClient>},
        {"suppliers", QStringLiteral("/clients?isSupplier=true"), records<PublishingClient>,
         recordsInPieces<PublishingClient>},
        {"sales", QStringLiteral("/sales-invoices"), documents<PublishingSalesInvoice, PublishingSaleItem>,
         documentsInPieces<PublishingSalesInvoice, PublishingSaleItem>},
        {"sales returns", QStringLiteral("/sales-returns"), documents<PublishingSalesReturn, PublishingReturnItem>,
         documentsInPieces<PublishingSalesReturn, PublishingReturnItem>},
        {"quotations", QStringLiteral("/quotations"),
         [](const ApiResponse &r) {
             return storedDocuments<PublishingQuotation, PublishingQuotationItem>(r, "Quotation");
         },
         [](ApiResponse r, int helpers) {
             return storedInPieces<PublishingQuotation, PublishingQuotationItem>(std::move(r), helpers, "Quotation");
         }},
        {"packing lists", QStringLiteral("/packing-lists"),
         [](const ApiResponse &r) { return storedDocuments<PackingList, PackingListItem>(r, "Packing list"); },
         [](ApiResponse r, int helpers) {
             return storedInPieces<PackingList, PackingListItem>(std::move(r), helpers, "Packing list");
         }},
        {"purchases", QStringLiteral("/purchase-invoices"),
         documents<PublishingPurchaseInvoice, PublishingPurchaseItem>,
         documentsInPieces<PublishingPurchaseInvoice, PublishingPurchaseItem>},
        {"purchase returns", QStringLiteral("/purchase-returns"),
         documents<PublishingPurchaseReturn, PublishingPurchaseReturnItem>,
         documentsInPieces<PublishingPurchaseReturn, PublishingPurchaseReturnItem>},
        {"client movements", QStringLiteral("/client-transactions"), records<PublishingTransaction>,
         recordsInPieces<PublishingTransaction>},
        {"house movements", QStringLiteral("/house-treasury"), records<HouseTransaction>,
         recordsInPieces<HouseTransaction>},
        {"journal", QStringLiteral("/journal-entries"),
         [](const ApiResponse &r) { return storedDocuments<JournalEntry, JournalItem>(r, "Journal entry"); },
         [](ApiResponse r, int helpers) {
             return storedInPieces<JournalEntry, JournalItem>(std::move(r), helpers, "Journal entry");
         }},
    };
    qint64 totalBytes = 0;
    double totalFetch = 0, totalParse = 0, totalDecode = 0, totalWhole = 0, totalPieces = 0;

    // "parse ms", the reference of "ratio": the faster of the bare parse in a fresh process
    // (bareParse) and the same parse inside this process after the loads ("parse here").
    std::printf("%-18s %12s %10s %10s %10s %7s\n", "list", "bytes", "fetch ms", "parse ms", "decode ms", "ratio");
    // Best of three for each, so that a stray pause of the machine counts for none.
    const auto best = [&clock](const std::function<qsizetype()> &run, qsizetype &count) {
        double fastest = 1e12;
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            count = run();
            fastest = std::min(fastest, msSince(clock));
        }
        return fastest;
    };
    for (const ListDecode &list : lists) {
        clock.restart();
        const ApiResponse r = await(ApiTransport::send(ApiRequest::get(list.path).failure(QStringLiteral("fetch"))));
        const double fetch = msSince(clock);
        qsizetype count = 0, n = 0;
        const double parseHere = best([&r] { return QJsonDocument::fromJson(r.bytes).array().size(); }, n);
        // The reference is the faster of the two parses, so that neither heap's page faults
        // nor its scattering flatter the client.
        const double parseElsewhere = bareParseElsewhere(r.bytes);
        const double parse = parseElsewhere < 0 ? parseElsewhere : std::min(parseElsewhere, parseHere);
        const double whole = best([&r, &list] { return list.decode(r); }, count);
        double decode = whole, pieces = whole;
        if (list.pieces) {
            decode = best([&r, &list] { return list.pieces(r, 0); }, n);
            if (n != count)
                std::printf("%s: %lld records in pieces, %lld whole\n", list.name, qlonglong(n), qlonglong(count));
            pieces = best([&r, &list] { return list.pieces(r, ListReaders::kListReadHelpers); }, n);
        }
        std::printf("%-18s %12lld %10.1f %10.1f %10.1f %7.2f  (%lld records; whole %.1f ms; with helpers %.1f ms; "
                    "parse here %.1f ms)\n",
                    list.name, qlonglong(r.bytes.size()), fetch, parse, decode, parse > 0 ? decode / parse : 0.0,
                    qlonglong(count), whole, pieces, parseHere);
        // The decode against its bare parse, list by list; a parse under a millisecond is too
        // short to time as a ratio.
        if (parse >= 1.0)
            check(qPrintable(QStringLiteral("decode ratio, %1").arg(QLatin1String(list.name))), decode / parse, 1.0,
                  "x");
        else if (parse < 0)
            check(qPrintable(QStringLiteral("bare parse of %1 ran").arg(QLatin1String(list.name))), 1, 0, "");
        totalBytes += r.bytes.size();
        totalFetch += fetch;
        totalParse += parse;
        totalDecode += decode;
        totalWhole += whole;
        totalPieces += pieces;
    }
    std::printf("%-18s %12lld %10.1f %10.1f %10.1f %7.2f  (whole %.1f ms; with helpers %.1f ms)\n", "all", totalBytes,
                totalFetch, totalParse, totalDecode, totalParse > 0 ? totalDecode / totalParse : 0.0, totalWhole,
                totalPieces);
    if (totalParse > 0) check("decode ratio, all lists", totalDecode / totalParse, 1.0, "x");
    const double bare = bareFirstLoad(server, dir, serverPath, data, password);
    check("first full load against a bare client's", bare > 0 ? loadMs / bare : 1e9, 1.0, "x");
    std::printf("load average after: %s\n", qPrintable(loadAverage()));

    server.terminate();
    server.waitForFinished(10000);
    return verdict();
}
