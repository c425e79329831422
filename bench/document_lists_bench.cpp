// Times the sales invoice list over many invoices held by the stand-in server (started
// in-process): from the store announcing the reloaded list (changed by one invoice before
// each reload) to the painted first page, each
// filter change (days, client, currency, and clearing them) on its own to the painted page
// (the table's own paint, not a grab of the window), and the list report PDF of
// 1,000 invoices. Given a server data folder already filled (bench/dataset's
// generate_dataset), the server is started on it instead of being seeded through HTTP.
//   document_lists_bench [invoices] [runs]
//   document_lists_bench --data DIR [runs]
// Exits with 1 when a figure is over its limit.
#include "app/my_app.h"
#include "bench_support.h"
#include "domain/document_math.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "publishing_server.h"
#include "screens/sales/sales_invoice_page.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/reports/list_reports.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace Bench;

namespace {
PublishingSalesInvoice invoice(int n)
{
    static const QStringList clients{"مكتبة النيل", "دار الشروق", "مطبعة الأمل", "مكتبة مدبولي", "دار المعارف"};
    PublishingSalesInvoice i;
    i.id = QStringLiteral("inv-%1").arg(n);
    i.number = n + 1;
    i.date = QDate(2020, 1, 1).addDays((n * 7919) % 1800).toString("yyyy-MM-dd") + QStringLiteral(" 10:30");
    if (n % 7) i.partyName = clients.at(n % clients.size()) + QStringLiteral(" %1").arg(n % 50);
    PublishingSaleItem line;
    line.id = QStringLiteral("l-%1").arg(n);
    line.bookId = QStringLiteral("b-1");
    line.bookName = QStringLiteral("الطريق");
    line.quantity = 1 + n % 5;
    line.price = 100;
    line.total = line.quantity * 100.0;
    // The figures in the currency as the editor works them out: the server checks them.
    if (n % 11 == 0) {
        i.currencyName = QStringLiteral("دولار");
        i.multiplyBy = 1;
        i.divideBy = 50;
        line.currencyPrice = DocumentMath::currencyAmount(line.price, 1, 50);
        line.currencyTotal = DocumentMath::currencyAmount(line.total, 1, 50);
        i.currencyNetTotal = DocumentMath::currencyAmount(line.total, 1, 50);
    }
    i.items = {line};
    i.total = i.netTotal = line.total;
    i.isCash = n % 3 == 0;
    i.paymentSource = n % 2 ? QStringLiteral("bank") : QStringLiteral("treasury");
    return i;
}
QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Draws what a change shows: the layouts it asked for, then the list's table drawn into the
// window as the event loop would. A grab of the whole window would paint every widget of it
// again into a new pixmap, whose fresh memory alone costs tens of milliseconds here.
void paintTable(QTableView *table)
{
    QCoreApplication::sendPostedEvents();
    table->viewport()->repaint();
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const bool fromData = argc > 2 && QByteArray(argv[1]) == "--data";
    const QString dataDir = fromData ? QString::fromLocal8Bit(argv[2]) : QString();
    const int count = fromData ? 0 : argc > 1 ? std::atoi(argv[1]) : 50000;
    const int runs = fromData ? (argc > 3 ? std::atoi(argv[3]) : 7) : argc > 2 ? std::atoi(argv[2]) : 7;

    std::printf("load average before: %s\n", qPrintable(loadAverage()));
    QTemporaryDir dir;
    Preferences::install(std::make_unique<Preferences>(dir.filePath("prefs.ini")));
    SecretStore::install(std::make_shared<MemorySecretStore>());
    UserFolders::setOverride(dir.filePath("Documents"), dir.filePath("Downloads"));
    pubserver::ServerConfig config;
    config.port = 0;
    config.dataDir = (fromData ? dataDir : dir.filePath("server")).toStdString();
    config.adminPassword = "bench-password";
    config.passwordIterations = 1000;
    pubserver::Server server(config);
    server.start();
    await(ApiSession::setServerUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(server.port())));

    MyApp app;
    app.openWindow(new QWidget);
    app.window()->resize(1280, 800);
    await(app.userProvider()->login("admin", "bench-password"));
    QList<PublishingSalesInvoice> all;
    if (!fromData) {
        PublishingBook book;
        book.id = QStringLiteral("b-1");
        book.bookName = QStringLiteral("الطريق");
        book.authorName = QStringLiteral("مؤلف");
        book.price = 100;
        book.quantity = 1000000;
        await(ApiService::saveBook(book));
        QElapsedTimer seeding;
        seeding.start();
        for (int n = 0; n < count; ++n) {
            all.append(invoice(n));
            await(ApiService::saveSalesInvoice(all.last(), all.last().items));
        }
        std::printf("seeded %d invoices in %.1f s\n", count, double(seeding.elapsed()) / 1000);
    }

    PublishingProvider *store = app.publishingProvider();
    // Started before the page's own slot, so the timing holds the model reset and the options.
    QElapsedTimer timer;
    QObject::connect(store, &PublishingProvider::salesInvoicesChanged, [&] { timer.start(); });
    auto *page = new SalesInvoicePage(store);
    app.navigator()->replace(page);
    while (store->isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    app.window()->grab();

    // The list changes before each fetch: an unchanged list is answered "not modified" and
    // never announced. A copy of the first invoice is saved, then deleted on the next run, so
    // the folder ends as it began. A run the store did not announce counts as over the limit.
    std::vector<double> firstPage, pdf;
    std::optional<PublishingSalesInvoice> copy;
    for (int i = 0; i < runs || copy; ++i) {
        if (copy) {
            await(ApiService::deleteSalesInvoice(copy->id));
            copy.reset();
        } else {
            copy = store->salesInvoices().constFirst();
            copy->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            copy->number = 0;
            for (PublishingSaleItem &line : copy->items)
                line.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            await(ApiService::saveSalesInvoice(*copy, copy->items));
        }
        timer.invalidate();
        await(store->fetchSales());
        paintTable(page->table());
        if (i < runs) firstPage.push_back(timer.isValid() ? double(timer.nsecsElapsed()) / 1e6 : 1e9);
    }
    // Each filter on its own, from the whole list, and the clearing back to it: the figures
    // of one kind of change are not averaged with another's.
    const QDate day(2021, 6, 1);
    std::vector<double> dayFilter, dayFilterCpu, clientFilter, currencyFilter, clearing, otherCpu;
    const auto timed = [&](std::vector<double> &into, std::vector<double> &cpuInto,
                           const std::function<void()> &change) {
        QElapsedTimer t;
        t.start();
        const double cpu = threadCpuMs();
        change();
        (void)page->table()->model()->rowCount();
        paintTable(page->table());
        into.push_back(double(t.nsecsElapsed()) / 1e6);
        cpuInto.push_back(threadCpuMs() - cpu);
    };
    for (int i = 0; i < runs; ++i) {
        timed(dayFilter, dayFilterCpu, [&] { page->setDays(day.addDays(7 * i), day.addDays(7 * i + 60)); });
        timed(clearing, otherCpu, [&] { page->clearFilters(); });
        timed(clientFilter, otherCpu, [&] { page->partyBox()->setCurrentIndex(1 + i % 5); });
        timed(clearing, otherCpu, [&] { page->clearFilters(); });
        timed(currencyFilter, otherCpu, [&] { page->currencyBox()->setCurrentText(QStringLiteral("دولار")); });
        timed(clearing, otherCpu, [&] { page->clearFilters(); });
    }
    if (fromData) all = store->salesInvoices();
    const QList<PublishingSalesInvoice> thousand = all.mid(0, 1000);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const QByteArray bytes = await(ListReports::generatePublishingSalesReport(std::nullopt, thousand));
        pdf.push_back(double(t.nsecsElapsed()) / 1e6);
        if (bytes.isEmpty()) std::printf("empty report\n");
    }
    std::printf("sales list over %lld invoices, load average %s\n", qlonglong(page->model().records().size()),
                qPrintable(loadAverage()));
    report("store change to painted first page", firstPage, 50);
    // A filter change is to be drawn within 25 ms, each kind on its own.
    report("day filter to painted page", dayFilter, 25);
    report("  the same, processor time of the UI thread", dayFilterCpu, 25);
    report("client filter to painted page", clientFilter, 25);
    report("currency filter to painted page", currencyFilter, 25);
    report("filters cleared to painted page", clearing, 25);
    report("list report PDF of 1,000 invoices", pdf, 500);
    Preferences::install(nullptr);
    SecretStore::install(nullptr);
    UserFolders::clearOverride();
    return verdict();
}
