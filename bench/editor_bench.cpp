// Timings of the sales invoice editor with a large store: from construction to the first
// full paint with 10,000 books and 2,000 clients, and each keystroke of a typed book search
// (the handler runs inside the key event, so a key's time is the time until it returns).
//   editor_bench [books] [clients] [runs]
#include "app/my_app.h"
#include "bench_support.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "providers/publishing_provider.h"
#include "screens/sales/sales_invoice_editor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Bench;

namespace {

QString id()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Builds the whole store in memory, once per process, so no run pays for it. Names, prices and
// numbers follow from the index and repeat from one process to the next; the ids are random.
SalesDocumentEditor::Setup setup(int books, int clients)
{
    SalesDocumentEditor::Setup s;
    s.number = 1;
    s.openedAt = QDateTime::currentDateTime();
    // The categories come before the books, which take theirs by index modulo the size of this
    // list: book 45 lands in category 5.
    for (int c = 0; c < 40; ++c)
        s.categories.append(BookCategory{.id = id(), .name = QStringLiteral("تصنيف %1").arg(c)});
    for (int i = 0; i < books; ++i) {
        PublishingBook b;
        b.id = id();
        const BookCategory &category = s.categories.at(i % s.categories.size());
        b.categoryId = category.id;
        b.categoryName = category.name;
        b.bookName = QStringLiteral("كتاب رقم %1 في الأدب").arg(i);
        b.authorName = QStringLiteral("مؤلف %1").arg(i % 700);
        // Prices run from 50 to 349, and the quantities below from 1 to 90, so no book is out of
        // stock.
        b.price = 50 + i % 300;
        b.cost = 30;
        // Padded to eight digits so that every code has the same length for up to 100 million
        // books: book 45 becomes 978-00000045.
        b.isbn = QStringLiteral("978-%1").arg(i, 8, 10, QLatin1Char('0'));
        b.quantity = 1 + i % 90;
        s.books.append(b);
    }
    for (int i = 0; i < clients; ++i) {
        PublishingClient p;
        p.id = id();
        p.companyName = QStringLiteral("مكتبة رقم %1").arg(i);
        p.managerName = QStringLiteral("مدير %1").arg(i);
        p.mobile1 = QStringLiteral("0100%1").arg(i, 7, 10, QLatin1Char('0'));
        s.clients.append(p);
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int books = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int clients = argc > 2 ? std::atoi(argv[2]) : 2000;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 7;

    QTemporaryDir dir;
    // Settings go to a temporary file and secrets stay in memory, installed before the app object
    // exists so that it starts with them and not with the user's own.
    Preferences::install(std::make_unique<Preferences>(dir.filePath("prefs.ini")));
    SecretStore::install(std::make_shared<MemorySecretStore>());
    UserFolders::setOverride(dir.filePath("Documents"), dir.filePath("Downloads"));
    MyApp app;
    app.openWindow(new QWidget);
    const SalesDocumentEditor::Setup data = setup(books, clients);

    std::vector<double> open;
    Actions keys;
    // With 10,000 books, 111 names begin with this text: 45, 450 to 459 and 4500 to 4599.
    const QString typed = QStringLiteral("كتاب رقم 45");
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        auto *editor = new SalesInvoiceEditor(app.window(), app.publishingProvider(), data);
        // The grab that follows renders the widget at once. Without it the paint would wait for
        // the event loop and fall outside the measured time.
        editor->show();
        (void)editor->grab();
        open.push_back(double(timer.nsecsElapsed()) / 1e6);

        QLineEdit *search = editor->searchField();
        search->setFocus();
        for (const QChar ch : typed) {
            timer.restart();
            // The character travels as the event's text, which is what the line edit inserts, so
            // no key code is needed for Arabic letters.
            QTest::sendKeyEvent(QTest::Click, search, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            runsOf(keys, (search->text()).toStdString()).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Goes back through "4", the space and the bare word. The label's prefix keeps these
        // samples apart from those of typing forward to the same text.
        for (int i = 0; i < 3; ++i) {
            timer.restart();
            QTest::keyClick(search, Qt::Key_Backspace);
            runsOf(keys, "backspace to " + search->text().toStdString()).push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Each run opens a new editor, so the old one goes first and never adds to the next
        // measurement.
        delete editor;
    }
    std::printf("%d books, %d clients\n", books, clients);
    report("editor open to first paint", open, 150);
    reportEach("book search, one keystroke", keys, 30);
    return verdict();
}
