// Times the book warehouse with a large catalogue, against the project's own server run
// in-process: the screen's first paint once the store has loaded, one search keystroke,
// the totals, and checking an import file of as many rows before anything is written.
//   catalogue_bench [books]
#include "app/my_app.h"
#include "bench_support.h"
#include "domain/book_import.h"
#include "domain/warehouse.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/publishing_provider.h"
#include "providers/user_provider.h"
#include "screens/catalogue/book_warehouse_page.h"
#include "services/api_service.h"
#include "services/api_session.h"
#include "services/xlsx/excel_service.h"
#include "services/xlsx/xlsx_writer.h"
#include "support/await.h"
#include "support/local_server.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Bench;

namespace {
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

double msSince(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Counts the paint events a widget receives.
class PaintWatch : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Opening
{
    double built = 0; // the screen constructed
    double painted = 0; // ... and drawn into the window: what the user sees
    double grabbed = 0; // ... and drawn again into a new pixmap by QWidget::grab
    int rounds = 0; // event loop rounds until the table was drawn
};

// Builds the screen, puts it in the window as the side menu does and lets the event loop
// lay it out and draw it into the window's backing store, until the table has been drawn.
Opening openWarehouse(MyApp &root, BookWarehousePage *&page)
{
    Opening o;
    QElapsedTimer t;
    t.start();
    page = new BookWarehousePage(root.publishingProvider(), root.userProvider());
    o.built = msSince(t);
    PaintWatch watch;
    page->table()->viewport()->installEventFilter(&watch);
    root.navigator()->replace(page);
    while (watch.paints == 0 && t.elapsed() < 10000) {
        QCoreApplication::processEvents();
        ++o.rounds;
    }
    o.painted = msSince(t);
    page->table()->viewport()->removeEventFilter(&watch);
    (void)page->window()->grab();
    o.grabbed = msSince(t);
    return o;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    QTemporaryDir dir;
    Preferences::install(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
    SecretStore::install(std::make_shared<MemorySecretStore>());
    UserFolders::setOverride(dir.filePath(QStringLiteral("Documents")), dir.filePath(QStringLiteral("Downloads")));

    TestSupport::LocalServer server;
    Preferences::instance().setString(QStringLiteral("server_url"), server.apiBase());
    Preferences::instance().setBool(QStringLiteral("server_url_configured"), true);
    TestSupport::await(ApiSession::init());
    TestSupport::await(
        ApiSession::login(TestSupport::LocalServer::adminUsername(), TestSupport::LocalServer::adminPassword()));

    // The catalogue: count books over 20 categories, 300 authors, 40 publishers.
    std::fprintf(stderr, "seeding %d books...\n", count);
    QList<BookCategory> categories;
    for (int c = 0; c < 20; ++c) {
        const BookCategory category{newId(), QStringLiteral("تصنيف %1").arg(c)};
        TestSupport::await(ApiService::addCategory(category));
        categories << category;
    }
    QList<PublishingBook> books;
    for (int i = 0; i < count; ++i) {
        PublishingBook b;
        b.id = newId();
        b.categoryId = categories[i % 20].id;
        b.categoryName = categories[i % 20].name;
        b.bookName = QStringLiteral("كتاب رقم %1 Title").arg(i);
        b.authorName = QStringLiteral("مؤلف %1").arg(i % 300);
        b.publicationYear = QString::number(1990 + i % 35);
        b.price = 50 + i % 200 + 0.5;
        b.cost = 20 + i % 100;
        b.depositNumber = QStringLiteral("%1/2024").arg(i);
        b.isbn = QStringLiteral("978-%1").arg(i, 7, 10, QLatin1Char('0'));
        b.publisherName = QStringLiteral("دار %1").arg(i % 40);
        b.quantity = i % 50 - 5;
        books << b;
        TestSupport::await(ApiService::saveBook(b));
    }

    MyApp root;
    TestSupport::await(root.userProvider()->login(TestSupport::LocalServer::adminUsername(),
                                                  TestSupport::LocalServer::adminPassword()));
    PublishingProvider *store = root.publishingProvider();
    QElapsedTimer wait;
    wait.start();
    while (store->isLoading() && wait.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("books loaded: %lld\n", qlonglong(store->books().size()));

    // The window as the program has it when the side menu opens the warehouse: themed and
    // shown with another screen.
    root.openWindow(new QWidget);
    root.navigator()->window()->resize(1400, 900);
    QCoreApplication::processEvents();

    // First paint after load. The figure is the time until the screen is drawn in the window;
    // the grab after it (a second paint of the whole window into a new 1400 x 900 pixmap,
    // whose fresh memory is slow to touch on virtual machines) is shown apart, as it was the
    // figure of earlier runs.
    BookWarehousePage *page = nullptr;
    const Opening first = openWarehouse(root, page);
    check("first paint of the warehouse", first.painted, 100);
    std::printf("  screen built %.1f ms, %d event rounds; with a grab after it %.1f ms\n", first.built, first.rounds,
                first.grabbed);
    const Opening again = openWarehouse(root, page);
    std::printf("first paint, screen opened again: %.1f ms (built %.1f); with a grab after it %.1f ms\n", again.painted,
                again.built, again.grabbed);
    QElapsedTimer t;
    t.start();

    // One keystroke of the search: refilter and draw the table again.
    // Each keystroke is an action of its own (the first narrows 10,000 rows, the last few),
    // typed and erased three times.
    Actions keys;
    const QString typed = QStringLiteral("title 12");
    for (int round = 0; round < 3; ++round) {
        for (const QChar ch : typed) {
            t.restart();
            page->searchField()->setText(page->searchField()->text() + ch);
            (void)page->table()->viewport()->grab();
            runsOf(keys, page->searchField()->text().toStdString()).push_back(msSince(t));
        }
        for (int i = 0; i < typed.size(); ++i) {
            t.restart();
            page->searchField()->backspace();
            (void)page->table()->viewport()->grab();
            runsOf(keys, "backspace to '" + page->searchField()->text().toStdString() + "'").push_back(msSince(t));
        }
    }
    reportEach("filter, one keystroke", keys, 50);

    std::vector<double> totals;
    for (int i = 0; i < 20; ++i) {
        t.restart();
        const Warehouse::Totals sum = Warehouse::totals(store->books());
        const QString texts =
            Warehouse::pounds(sum.costValue) + Warehouse::pounds(sum.saleValue) + Warehouse::pounds(sum.profit());
        Q_UNUSED(texts);
        totals.push_back(msSince(t));
    }
    report("totals recomputed", totals, 20);

    // An import file of as many new books, read and checked against the catalogue.
    Xlsx::Writer writer;
    writer.addSheet(QStringLiteral("BooksTemplate"), true);
    for (int c = 0; c < 10; ++c)
        writer.text(0, c, QStringLiteral("h%1").arg(c));
    for (int i = 0; i < count; ++i) {
        writer.text(i + 1, 0, QStringLiteral("دار %1").arg(i % 40));
        writer.text(i + 1, 1, QStringLiteral("تصنيف %1").arg(i % 20));
        writer.text(i + 1, 2, QStringLiteral("كتاب جديد %1").arg(i));
        writer.text(i + 1, 3, QStringLiteral("مؤلف %1").arg(i % 300));
        writer.text(i + 1, 4, QStringLiteral("2024"));
        writer.number(i + 1, 5, 100 + i % 50);
        writer.number(i + 1, 6, 60);
        writer.text(i + 1, 7, QStringLiteral("%1/2025").arg(i));
        writer.text(i + 1, 8, QStringLiteral("979-%1").arg(i, 7, 10, QLatin1Char('0')));
        writer.number(i + 1, 9, 10);
    }
    const QString file = dir.filePath(QStringLiteral("import.xlsx"));
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(writer.encode());
    out.close();
    t.restart();
    const QList<ImportRows::Row> rows = ExcelService::readBookRows(file);
    const double read = msSince(t);
    t.restart();
    const BookImport::Checked checked =
        BookImport::check(rows, store->books(), [](const PublishingBook &) { return newId(); });
    const QStringList rights =
        BookImport::rightsErrors(checked.pending, store->categories(), store->clients(), true, true);
    const double checkMs = msSince(t);
    std::printf("import of %lld rows: read %.1f ms, checked %.1f ms; %lld errors\n", qlonglong(rows.size()), read,
                checkMs, qlonglong(checked.errors.size() + rights.size()));
    Bench::check("import read and checked", read + checkMs, 300);

    TestSupport::await(ApiSession::logout());
    return verdict();
}
