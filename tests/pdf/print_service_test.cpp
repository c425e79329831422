// The print service: the recording double that screen tests use; what the system print
// dialog's choice does with the document (a file of the document itself, the PDF handed to the
// print queue, pages drawn for other printers off the interface thread, with a card that
// counts and cancels); writing a saved document.
#include "models/app_exception.h"
#include "platform/print/print_service.h"
#include "platform/print/print_system.h"
#include "platform/print/printer_list.h"
#include "platform/user_folders.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_pages.h"
#include "services/reports/document_pdfs.h"
#include "services/reports/statement_reports.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/record_builders.h"
#include "support/test_registry.h"
#include "widgets/print_progress.h"
#include "widgets/system_print_service.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace TestSupport;

namespace {
// Movements of a client statement that fill 13 A4 pages.
constexpr int statementRows = 320;

// Two pages, a red block near the top-right corner of the first and a blue one on the second.
QByteArray twoPageDocument(const Pdf::PageSetup &setup)
{
    Pdf::Document document(setup);
    document.add(Pdf::row({Pdf::box(nullptr, {.width = 100, .height = 50, .background = QColor(Qt::red)})}));
    document.add(Pdf::pageBreak());
    document.add(Pdf::box(nullptr, {.width = 100, .height = 50, .background = QColor(Qt::blue)}));
    return document.save();
}

// A client's statement of 13 A4 pages, one Arabic line per movement.
QByteArray thirteenPageStatement()
{
    QList<PartyStatement::Row> rows;
    for (int i = 1; i <= statementRows; ++i)
        rows.append({.date = QStringLiteral("2024-03-05 10:00"),
                     .clientId = QStringLiteral("c1"),
                     .type = QStringLiteral("فاتورة مبيعات"),
                     .amount = double(100 + i),
                     .description = QStringLiteral("فاتورة رقم %1").arg(i)});
    const PartyStatement::Statement statement =
        PartyStatement::statement(PartyStatement::Side::Clients, rows,
                                  {TestSupport::Records::party(QStringLiteral("c1"), QStringLiteral("مكتبة النور"))});
    return await(StatementReports::generatePublishingClientTreasuryReport(QStringLiteral("مكتبة النور"), std::nullopt,
                                                                          statement));
}

// Records what the print queue would be handed, the file's bytes read while it is there.
class RecordingPrintSystem : public PrintSystem
{
public:
    struct Submission
    {
        QString file;
        QByteArray bytes;
        Job job;
    };

    bool takesPdf(const QString &printer) const override
    {
        asked.append(printer);
        return takes;
    }
    QCoro::Task<void> submitPdf(QString file, Job job) override
    {
        QFile handed(file);
        if (!handed.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("no file"));
        submissions.append({file, handed.readAll(), job});
        co_return;
    }
    QCoro::Task<void> submitDrawn(QString file, Job job) override
    {
        QFile handed(file);
        if (!handed.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("no file"));
        drawn.append({file, handed.readAll(), job});
        co_return;
    }

    bool takes = true;
    mutable QStringList asked;
    QList<Submission> submissions;
    QList<Submission> drawn; // files drawn here for a printer that takes no PDF
};

// Files and folders left in `dir`.
QStringList leftIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The number of the page the card counts, or 0 while it is hidden.
int pageOnCard()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<QProgressDialog *>(w);
            p && p->objectName() == QLatin1String("PrintProgress") && p->isVisible()) {
            const QString text = p->labelText();
            const qsizetype from = text.indexOf(QStringLiteral("صفحة "));
            return from < 0 ? 0 : text.mid(from + 5).section(QLatin1Char(' '), 0, 0).toInt();
        }
    return 0;
}

// The two-page document printed through the system service (its real dialog, driven by the
// caller's timer) into a recording queue.
struct DialogPrint
{
    bool printed = false;
    bool queueUntouched = true;
};

DialogPrint printThroughTheDialog()
{
    RecordingPrintSystem queue;
    PrintSystem::setInstance(&queue);
    SystemPrintService system;
    DialogPrint print;
    print.printed = await(system.printPdf(twoPageDocument(Pdf::PageSetup::a4Portrait()), QStringLiteral("job")));
    PrintSystem::setInstance(nullptr);
    print.queueUntouched = queue.submissions.isEmpty() && queue.drawn.isEmpty();
    return print;
}
}

class PrintServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void recordingDoubleStandsInForTheSystemService()
    {
        RecordingPrintService recorder;
        PrintService::setInstance(&recorder);
        const QByteArray bytes("%PDF-1.4 test");
        QVERIFY(await(PrintService::instance().printPdf(bytes, QStringLiteral("invoice_12"))));
        QVERIFY(await(PrintService::instance().sharePdf(bytes, QStringLiteral("invoice_12.pdf"))));
        recorder.accept = false;
        QVERIFY(!await(PrintService::instance().printPdf(bytes, QStringLiteral("sales_report"))));
        PrintService::setInstance(nullptr);

        QCOMPARE(recorder.printed.size(), 2);
        QCOMPARE(recorder.printed[0].name, QStringLiteral("invoice_12"));
        QCOMPARE(recorder.printed[0].bytes, bytes);
        QCOMPARE(recorder.printed[1].name, QStringLiteral("sales_report"));
        QCOMPARE(recorder.shared.size(), 1);
        QCOMPARE(recorder.shared[0].name, QStringLiteral("invoice_12.pdf"));
        QVERIFY(dynamic_cast<SystemPrintService *>(&PrintService::instance()));
    }

    void pagesAreRenderedOntoThePrinter_data()
    {
        QTest::addColumn<Pdf::PageSetup>("setup");
        QTest::newRow("A4 portrait") << Pdf::PageSetup::a4Portrait();
        QTest::newRow("A4 landscape") << Pdf::PageSetup::a4Landscape();
        QTest::newRow("receipt") << Pdf::PageSetup::custom(227, 600, 8);
    }
    void pagesAreRenderedOntoThePrinter()
    {
        QFETCH(Pdf::PageSetup, setup);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setResolution(100);
        SystemPrintService::renderToPrinter(twoPageDocument(setup), printer);

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfReader printed(file.readAll());
        QVERIFY(printed.isValid());
        QCOMPARE(printed.pageCount(), 2);
        QVERIFY2(std::abs(printed.pageSize(0).width() - setup.size.width()) <= 1
                     && std::abs(printed.pageSize(0).height() - setup.size.height()) <= 1,
                 qPrintable(QString("%1x%2").arg(printed.pageSize(0).width()).arg(printed.pageSize(0).height())));
        // The red block where the document put it: at the right margin, under the top margin.
        const QRect red = colorBounds(printed.render(0), Qt::red, 0.8);
        const double right = setup.size.width() - setup.margins.right();
        QVERIFY2(std::abs(red.right() + 1 - right) <= 2 && std::abs(red.top() - setup.margins.top()) <= 2
                     && std::abs(red.width() - 100) <= 2,
                 qPrintable(QString("%1,%2 %3x%4").arg(red.x()).arg(red.y()).arg(red.width()).arg(red.height())));
        QVERIFY(colorBounds(printed.render(0), Qt::blue).isEmpty());
        QVERIFY(!colorBounds(printed.render(1), Qt::blue).isEmpty());
    }

    // A long receipt's page, at a printer's 600 dpi, is more than 65,535 pixels tall: it is
    // printed whole, its first and last blocks where the document put them.
    void tallPageIsPrintedWhole()
    {
        const Pdf::PageSetup setup = Pdf::PageSetup::custom(227, 9000, 8);
        Pdf::Document document(setup);
        document.add(Pdf::box(nullptr, {.width = 100, .height = 50, .background = QColor(Qt::red)}));
        document.add(Pdf::box(nullptr, {.width = 100, .height = 8800}));
        document.add(Pdf::box(nullptr, {.width = 100, .height = 50, .background = QColor(Qt::blue)}));
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setResolution(600);
        const QByteArray bytes = document.save();
        SystemPrintService::renderToPrinter(bytes, printer);

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfReader printed(file.readAll());
        QCOMPARE(printed.pageCount(), 1);
        const QImage source = PdfReader(bytes).render(0), page = printed.render(0);
        for (const QColor &colour : {QColor(Qt::red), QColor(Qt::blue)}) {
            const QRect expected = colorBounds(source, colour, 0.8), got = colorBounds(page, colour, 0.8);
            QVERIFY(!expected.isEmpty());
            QVERIFY2(std::abs(got.top() - expected.top()) <= 2 && std::abs(got.height() - expected.height()) <= 2,
                     qPrintable(QString("%1 %2 against %3 %4")
                                    .arg(got.top())
                                    .arg(got.height())
                                    .arg(expected.top())
                                    .arg(expected.height())));
        }
    }

    // The last page of a 600-line receipt printed at 600 dpi carries every line the document
    // has: the totals at its foot ("الصافي" in bold) were once drawn only in fragments.
    void longReceiptPrintsItsTotalsWhole()
    {
        PublishingSalesInvoice invoice;
        invoice.number = 4;
        invoice.date = QStringLiteral("2025-03-05");
        invoice.partyName = QStringLiteral("مكتبة النور");
        invoice.total = invoice.netTotal = 300000;
        for (int i = 0; i < 600; ++i) {
            PublishingSaleItem line;
            line.bookName = QStringLiteral("كتاب الأدب");
            line.quantity = 2;
            line.price = 250;
            line.total = 500;
            invoice.items.append(line);
        }
        const QByteArray bytes = await(
            DocumentPdfs::generatePublishingInvoiceReceiptPdf(std::nullopt, std::nullopt, invoice, invoice.items));
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setResolution(600);
        SystemPrintService::renderToPrinter(bytes, printer);

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const PdfReader source(bytes), printed(file.readAll());
        QCOMPARE(printed.pageCount(), source.pageCount());
        const int last = source.pageCount() - 1;
        const QImage expected = source.render(last, 144).convertToFormat(QImage::Format_Grayscale8);
        const QImage got = printed.render(last, 144).convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(got.size(), expected.size());
        // Strip by strip of 8 pt over the page's last 400 pt: the print has about the ink of the
        // document.
        const auto ink = [](const QImage &image, int top) {
            int dark = 0;
            for (int y = top; y < top + 16; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 128) ++dark;
            return dark;
        };
        for (int top = expected.height() - 800; top + 16 <= expected.height(); top += 16) {
            const int want = ink(expected, top), have = ink(got, top);
            QVERIFY2(std::abs(want - have) <= std::max(20, want / 4),
                     qPrintable(QString("at %1 pt: %2 dark pixels against %3").arg(top / 2).arg(have).arg(want)));
        }
    }

    // Printing through the system dialog shows that it is working: a notice with a running
    // bar and a wait cursor while the dialog is prepared, then the page being printed; both
    // are gone when the document is printed or the dialog cancelled.
    void systemPrintingShowsItsProgress_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }
    void systemPrintingShowsItsProgress()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        QString whileDialog, whilePrinting;
        bool waitCursor = false;
        const auto noticeText = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w);
                    p && p->objectName() == QLatin1String("PrintProgress") && p->isVisible())
                    return p->labelText();
            return QString();
        };
        SystemPrintService::setDialog([&](QPrinter &printer, QString &) {
            whileDialog = noticeText();
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            return accept;
        });
        SystemPrintService system;
        const QByteArray bytes = twoPageDocument(Pdf::PageSetup::a4Portrait());
        const bool printed = await(system.printPdf(bytes, QStringLiteral("job")));
        SystemPrintService::setDialog({});
        QCOMPARE(printed, accept);
        QCOMPARE(whileDialog, QStringLiteral("جاري تجهيز الطباعة..."));
        QVERIFY(waitCursor);
        QCOMPARE(QFile::exists(output), accept);
        QCOMPARE(noticeText(), QString());
        QVERIFY(!QApplication::overrideCursor());
    }

    // "Print to file" in the dialog writes the document itself, of the pages chosen: its text
    // is there to search and copy, and a 13-page statement takes well under two seconds
    // (drawn as page pictures it took about 20).
    void printedToFileIsTheDocumentItself_data()
    {
        QTest::addColumn<QList<int>>("range"); // first and last page of each range; none: all
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("every page") << QList<int>{} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        QTest::newRow("pages 2 to 4") << QList<int>{2, 4} << QList<int>{2, 3, 4};
        QTest::newRow("first and last") << QList<int>{1, 1, 13, 13} << QList<int>{1, 13};
        QTest::newRow("past the end") << QList<int>{12, 40} << QList<int>{12, 13};
    }
    void printedToFileIsTheDocumentItself()
    {
        QFETCH(QList<int>, range);
        QFETCH(QList<int>, pages);
        const QByteArray statement = thirteenPageStatement();
        const PdfReader source(statement);
        QCOMPARE(source.pageCount(), 13);
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("statement.pdf"));
        SystemPrintService::setDialog([&](QPrinter &printer, QString &) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            if (!range.isEmpty()) {
                QPageRanges ranges;
                for (qsizetype i = 0; i + 1 < range.size(); i += 2)
                    ranges.addRange(range[i], range[i + 1]);
                printer.setPageRanges(ranges);
            }
            return true;
        });
        SystemPrintService system;
        QElapsedTimer clock;
        clock.start();
        const bool printed = await(system.printPdf(statement, QStringLiteral("statement")), 120000);
        const qint64 took = clock.elapsed();
        SystemPrintService::setDialog({});
        QVERIFY(printed);
        QVERIFY2(took <= 2000, qPrintable(QStringLiteral("%1 ms").arg(took)));

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        if (range.isEmpty()) QCOMPARE(written, statement);
        const PdfReader copy(written);
        QCOMPARE(copy.pageCount(), int(pages.size()));
        for (int i = 0; i < copy.pageCount(); ++i) {
            QCOMPARE(copy.pageSize(i), source.pageSize(pages[i] - 1));
            // The text layer, as the document has it.
            QCOMPARE(copy.pageText(i), source.pageText(pages[i] - 1));
        }
        // Each movement's Arabic line, read back word by word.
        const QStringList lines = copy.pageText(0).split(QLatin1Char('\n'));
        const auto movementLines = std::count_if(lines.begin(), lines.end(), [](const QString &line) {
            return line.contains(QStringLiteral("فاتورة")) && line.contains(QStringLiteral("رقم"))
                   && line.contains(QStringLiteral("مكتبة")) && line.contains(QStringLiteral("النور"));
        });
        QVERIFY2(movementLines >= 20, qPrintable(QString::number(movementLines)));
        if (pages.first() == 1)
            QVERIFY(copy.pageText(0).contains(QStringLiteral("كشف"))
                    && copy.pageText(0).contains(QStringLiteral("حساب")));
    }

    // A printer whose print system takes PDF files gets the document's file with the printer,
    // copies, page range, sides and paper the dialog chose, under the job name; nothing is
    // drawn here, and the file is gone afterwards.
    void printerGetsThePdfFileWithTheDialogsChoice_data()
    {
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QList<int>>("range");
        QTest::addColumn<QString>("pageRanges");
        QTest::newRow("one copy, every page") << 1 << true << QList<int>{} << QString();
        QTest::newRow("three copies of some pages") << 3 << false << QList<int>{2, 3, 5, 5} << QStringLiteral("2-3,5");
        QTest::newRow("a range of every page") << 2 << true << QList<int>{1, 13} << QString();
    }
    void printerGetsThePdfFileWithTheDialogsChoice()
    {
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QList<int>, range);
        QFETCH(QString, pageRanges);
        const QByteArray statement = thirteenPageStatement();
        RecordingPrintSystem queue;
        PrintSystem::setInstance(&queue);
        SystemPrintService::setDialog([&](QPrinter &printer, QString &chosen) {
            chosen = QStringLiteral("مكتب الحسابات");
            printer.setCopyCount(copies);
            printer.setCollateCopies(collate);
            if (!range.isEmpty()) {
                QPageRanges ranges;
                for (qsizetype i = 0; i + 1 < range.size(); i += 2)
                    ranges.addRange(range[i], range[i + 1]);
                printer.setPageRanges(ranges);
            }
            return true;
        });
        SystemPrintService system;
        const bool printed = await(system.printPdf(statement, QStringLiteral("client_statement")), 120000);
        SystemPrintService::setDialog({});
        PrintSystem::setInstance(nullptr);
        QVERIFY(printed);
        QCOMPARE(queue.asked, QStringList{QStringLiteral("مكتب الحسابات")});
        QCOMPARE(queue.submissions.size(), 1);
        const RecordingPrintSystem::Submission &job = queue.submissions.first();
        QCOMPARE(job.bytes, statement);
        QVERIFY(job.file.endsWith(QStringLiteral(".pdf")));
        QVERIFY(!QFile::exists(job.file));
        QCOMPARE(job.job.printer, QStringLiteral("مكتب الحسابات"));
        QCOMPARE(job.job.title, QStringLiteral("client_statement"));
        QCOMPARE(job.job.copies, copies);
        QCOMPARE(job.job.collate, collate);
        QCOMPARE(job.job.pageRanges, pageRanges);
        QCOMPARE(job.job.sides, QStringLiteral("one-sided"));
        QCOMPARE(job.job.media, QStringLiteral("A4"));
        QCOMPARE(pageOnCard(), 0);
        QVERIFY(!QApplication::overrideCursor());
    }

    // The dialog's duplex choice in the print system's words (a printer without duplex, as a
    // test has, keeps one side).
    void sidesFollowTheDuplexChoice_data()
    {
        QTest::addColumn<int>("duplex");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("sides");
        QTest::newRow("one side") << int(QPrinter::DuplexNone) << false << QStringLiteral("one-sided");
        QTest::newRow("long edge") << int(QPrinter::DuplexLongSide) << true << QStringLiteral("two-sided-long-edge");
        QTest::newRow("short edge") << int(QPrinter::DuplexShortSide) << false
                                    << QStringLiteral("two-sided-short-edge");
        QTest::newRow("auto, portrait") << int(QPrinter::DuplexAuto) << false << QStringLiteral("two-sided-long-edge");
        QTest::newRow("auto, landscape") << int(QPrinter::DuplexAuto) << true << QStringLiteral("two-sided-short-edge");
    }
    void sidesFollowTheDuplexChoice()
    {
        QFETCH(int, duplex);
        QFETCH(bool, landscape);
        QFETCH(QString, sides);
        QCOMPARE(SystemPrintService::sidesFor(QPrinter::DuplexMode(duplex),
                                              landscape ? QPageLayout::Landscape : QPageLayout::Portrait),
                 sides);
    }

    // What lp is started with: one argument each, so that a printer or job name is never read
    // as a command or an option.
    void cupsQueueIsGivenTheJobAsArguments()
    {
        PrintSystem::Job job;
        job.printer = QStringLiteral("Office; rm -rf ~");
        job.title = QStringLiteral("-invoice 12");
        job.copies = 2;
        job.collate = false;
        job.pageRanges = QStringLiteral("2-3,5");
        job.sides = QStringLiteral("two-sided-long-edge");
        job.media = QStringLiteral("Custom.227x600");
        QCOMPARE(CupsPrintSystem::lpArguments(QStringLiteral("/tmp/a b.pdf"), job),
                 (QStringList{"-d", "Office; rm -rf ~", "-n", "2", "-t", "-invoice 12", "-o", "page-ranges=2-3,5", "-o",
                              "sides=two-sided-long-edge", "-o", "media=Custom.227x600", "-o", "collate=false",
                              "/tmp/a b.pdf"}));
        PrintSystem::Job plain;
        plain.printer = QStringLiteral("Office");
        QCOMPARE(CupsPrintSystem::lpArguments(QStringLiteral("/tmp/x.pdf"), plain),
                 (QStringList{"-d", "Office", "-n", "1", "/tmp/x.pdf"}));
    }

    // For a printer that takes no PDF file, the pages are drawn on a worker thread: the window
    // keeps answering (a timer keeps firing), the card counts the pages, and its cancel button
    // stops the print after the page under way.
    void drawnPagesLeaveTheWindowAnswering_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("printed") << false;
        QTest::newRow("cancelled") << true;
    }
    void drawnPagesLeaveTheWindowAnswering()
    {
        QFETCH(bool, cancel);
        const QByteArray statement = thirteenPageStatement();
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("drawn.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        printer.setResolution(150);
        QWidget window;
        window.show();
        PrintProgress progress(&window);

        QElapsedTimer clock;
        clock.start();
        qint64 lastTick = 0, longestGap = 0;
        int ticks = 0, highestPage = 0;
        bool clicked = false;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
            ++ticks;
            highestPage = std::max(highestPage, pageOnCard());
            if (cancel && !clicked && pageOnCard() >= 2) {
                auto *button = progress.notice()->findChild<QPushButton *>(QStringLiteral("PrintCancelButton"));
                QVERIFY(button && button->isVisible());
                QCOMPARE(button->text(), QStringLiteral("إلغاء"));
                clicked = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        ticker.start();
        const bool printed =
            await(SystemPrintService::renderInBackground(statement, printer,
                                                         SystemPrintService::chosenPages(printer, 13), progress),
                  120000);
        const qint64 took = clock.elapsed();
        ticker.stop();

        QCOMPARE(printed, !cancel);
        QVERIFY2(longestGap < 500,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms of %2").arg(longestGap).arg(took)));
        QVERIFY(ticks >= 3);
        QCOMPARE(pageOnCard(), 0);
        if (cancel) {
            QVERIFY(clicked);
            QVERIFY2(highestPage < 13, qPrintable(QString::number(highestPage)));
        } else {
            QCOMPARE(highestPage, 13);
            QFile file(output);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(PdfReader(file.readAll()).pageCount(), 13);
        }
    }

    // However a print goes, a cancel sends nothing to the printer and leaves no file behind:
    // the print dialog cancelled (to a file, to a queue that takes the PDF, to a printer drawn
    // for), and the card's cancel while the pages are drawn. A drawn print that is not
    // cancelled reaches the queue once, whole, with the printer chosen.
    void cancelledPrintSendsNothing_data()
    {
        QTest::addColumn<QString>("route"); // "file", "queue", "drawn"
        QTest::addColumn<bool>("dialogAccepts");
        QTest::addColumn<bool>("cancelOnCard");
        QTest::newRow("to a file, dialog cancelled") << QStringLiteral("file") << false << false;
        QTest::newRow("to a queue, dialog cancelled") << QStringLiteral("queue") << false << false;
        QTest::newRow("drawn, dialog cancelled") << QStringLiteral("drawn") << false << false;
        QTest::newRow("drawn, cancelled at a page") << QStringLiteral("drawn") << true << true;
        QTest::newRow("drawn, printed") << QStringLiteral("drawn") << true << false;
    }
    void cancelledPrintSendsNothing()
    {
        QFETCH(QString, route);
        QFETCH(bool, dialogAccepts);
        QFETCH(bool, cancelOnCard);
        const QByteArray statement = thirteenPageStatement();
        QTemporaryDir temp;
        QTemporaryDir out;
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        const QString output = out.filePath(QStringLiteral("printed.pdf"));
        RecordingPrintSystem queue;
        queue.takes = route == QLatin1String("queue");
        PrintSystem::setInstance(&queue);
        SystemPrintService::setDialog([&](QPrinter &printer, QString &chosen) {
            chosen = QStringLiteral("طابعة المخزن");
            printer.setResolution(100);
            if (route == QLatin1String("file")) {
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(output);
            }
            return dialogAccepts;
        });
        bool clicked = false;
        int highestPage = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            highestPage = std::max(highestPage, pageOnCard());
            if (!cancelOnCard || clicked || pageOnCard() < 2) return;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
                    if (auto *button = p->findChild<QPushButton *>(QStringLiteral("PrintCancelButton"));
                        button && button->isVisible()) {
                        clicked = true;
                        QTest::mouseClick(button, Qt::LeftButton);
                    }
        });
        ticker.start();
        SystemPrintService system;
        bool printed = false;
        QString failure;
        try {
            printed = await(system.printPdf(statement, QStringLiteral("client_statement")), 120000);
        } catch (const AppException &e) {
            failure = e.message();
        }
        ticker.stop();
        SystemPrintService::setDialog({});
        PrintSystem::setInstance(nullptr);
        qputenv("TMPDIR", tmpBefore);
        if (tmpBefore.isNull()) qunsetenv("TMPDIR");

        QCOMPARE(failure, QString());
        const bool whole = dialogAccepts && !cancelOnCard;
        QCOMPARE(printed, whole);
        QCOMPARE(clicked, cancelOnCard);
        if (cancelOnCard) QVERIFY2(highestPage < 13, qPrintable(QString::number(highestPage)));
        QCOMPARE(queue.submissions.size(), 0);
        QCOMPARE(queue.drawn.size(), whole ? 1 : 0);
        QCOMPARE(leftIn(temp.path()), QStringList());
        QCOMPARE(leftIn(out.path()), QStringList());
        QCOMPARE(pageOnCard(), 0);
        if (whole) {
            const RecordingPrintSystem::Submission &job = queue.drawn.first();
            QCOMPARE(job.job.printer, QStringLiteral("طابعة المخزن"));
            QCOMPARE(job.job.title, QStringLiteral("client_statement"));
            QCOMPARE(job.job.pageRanges, QString());
            QCOMPARE(PdfReader(job.bytes).pageCount(), 13);
            QVERIFY(!QFile::exists(job.file));
        }
    }

    // What the CUPS library is told of a drawn job: no page range, the drawn file holding the
    // chosen pages only.
    void drawnJobOptionsForCups()
    {
        PrintSystem::Job job;
        job.printer = QStringLiteral("Office");
        job.copies = 2;
        job.collate = false;
        job.pageRanges = QStringLiteral("2-3");
        job.sides = QStringLiteral("one-sided");
        job.media = QStringLiteral("A4");
        const QList<std::pair<QByteArray, QByteArray>> expected{{"copies", "2"},
                                                                {"collate", "false"},
                                                                {"sides", "one-sided"},
                                                                {"media", "A4"}};
        QCOMPARE(CupsPrintSystem::drawnOptions(job), expected);
        PrintSystem::Job plain;
        QCOMPARE(CupsPrintSystem::drawnOptions(plain), (QList<std::pair<QByteArray, QByteArray>>{{"copies", "1"}}));
    }

    // The card's figures are Western digits though the program's locale writes Arabic-Indic
    // ones: the page count and the bar's percentage.
    void progressCardWritesWesternDigits()
    {
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        QWidget window;
        QString label, bar;
        {
            PrintProgress progress(&window);
            progress.printing(3, 13);
            label = progress.notice()->labelText();
            bar = progress.notice()->findChild<QProgressBar *>()->text();
        }
        QLocale::setDefault(before);
        QCOMPARE(label, QStringLiteral("جاري الطباعة: صفحة 3 من 13"));
        QCOMPARE(bar, QStringLiteral("15%"));
    }

    // A page range of a PDF copied on its own: the pages asked for, nothing else; a page past
    // the end or bytes that are no PDF are refused.
    void pagesOfADocumentMakeADocument()
    {
        const QByteArray bytes = twoPageDocument(Pdf::PageSetup::a4Portrait());
        const PdfReader second(Pdf::keepPages(bytes, {2}));
        QCOMPARE(second.pageCount(), 1);
        QVERIFY(!colorBounds(second.render(0), Qt::blue).isEmpty());
        QVERIFY(colorBounds(second.render(0), Qt::red).isEmpty());
        QVERIFY_THROWS_EXCEPTION(AppException, Pdf::keepPages(bytes, {3}));
        QVERIFY_THROWS_EXCEPTION(AppException, Pdf::keepPages("not a pdf", {1}));
    }

    void unreadableBytesAreNotPrinted()
    {
        QTemporaryDir dir;
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY_THROWS_EXCEPTION(AppException, SystemPrintService::renderToPrinter("not a pdf", printer));
    }

    void savedFileHoldsTheBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("invoice_7.pdf"));
        const QByteArray bytes = twoPageDocument(Pdf::PageSetup::a4Portrait());
        SystemPrintService::writeFile(path, bytes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);

        QVERIFY_THROWS_EXCEPTION(AppException,
                                 SystemPrintService::writeFile(dir.filePath(QStringLiteral("missing/x.pdf")), bytes));
    }

    void saveDialogStartsInDocuments()
    {
        QTemporaryDir dir;
        const QString documents = dir.filePath(QStringLiteral("Documents"));
        UserFolders::setOverride(documents, QString());
        QCOMPARE(SystemPrintService::suggestedPath(QStringLiteral("invoice_7.pdf")),
                 QDir(documents).filePath(QStringLiteral("invoice_7.pdf")));
        // Only the name counts: a caller's folder part cannot move the file elsewhere.
        QCOMPARE(SystemPrintService::suggestedPath(QStringLiteral("../../etc/x.pdf")),
                 QDir(documents).filePath(QStringLiteral("x.pdf")));
        UserFolders::clearOverride();
    }

    void savedDocumentAlwaysEndsInPdf_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << QStringLiteral("report") << QStringLiteral("report.pdf");
        QTest::newRow("pdf in capitals") << QStringLiteral("report.PDF") << QStringLiteral("report.PDF");
        QTest::newRow("a point in the name") << QStringLiteral("report.v2") << QStringLiteral("report.v2.pdf");
        QTest::newRow("already pdf") << QStringLiteral("invoice_7.pdf") << QStringLiteral("invoice_7.pdf");
    }

    // The save dialog as the user meets it: a name typed in it, then "save".
    void savedDocumentAlwaysEndsInPdf()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        UserFolders::setOverride(dir.path(), QString());
        const QByteArray bytes = twoPageDocument(Pdf::PageSetup::a4Portrait());
        bool answered = false;
        QTimer typing;
        typing.setInterval(20);
        QObject::connect(&typing, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) return;
            answered = true;
            name->setText(typed);
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection); // as "حفظ" does
        });
        typing.start();
        SystemPrintService service;
        QVERIFY(await(service.sharePdf(bytes, QStringLiteral("invoice_7.pdf"))));
        UserFolders::clearOverride();
        QVERIFY(answered);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{saved});
        QFile file(QDir(dir.path()).filePath(saved));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
    }

    // Where the print dialog is put back when it or its frame (a title bar of 20 px, borders
    // of 1 and 5) runs past the screen's free area: moved the least, shrunk only when taller
    // than the area, its top left kept on the area when even its smallest size cannot fit.
    void printDialogIsKeptOnTheScreen_data()
    {
        QTest::addColumn<QRect>("client");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 1366, 768);
        QTest::newRow("options opened low on a 768-px screen")
            << QRect(461, 220, 472, 587) << screen << QSize(472, 587) << QRect(461, 176, 472, 587);
        QTest::newRow("already within") << QRect(461, 220, 440, 289) << screen << QSize() << QRect(461, 220, 440, 289);
        QTest::newRow("taller than the screen")
            << QRect(100, 100, 400, 900) << screen << QSize(0, 300) << QRect(100, 20, 400, 743);
        QTest::newRow("smallest size taller than the screen")
            << QRect(100, 100, 400, 900) << screen << QSize(0, 800) << QRect(100, 20, 400, 800);
        QTest::newRow("off the left edge") << QRect(-50, 100, 300, 200) << screen << QSize() << QRect(1, 100, 300, 200);
        QTest::newRow("under a top panel")
            << QRect(461, 40, 472, 587) << QRect(0, 32, 1366, 736) << QSize() << QRect(461, 52, 472, 587);
        QTest::newRow("second screen, past its corner")
            << QRect(2600, 500, 300, 400) << QRect(1366, 0, 1366, 768) << QSize() << QRect(2431, 363, 300, 400);
    }
    void printDialogIsKeptOnTheScreen()
    {
        QFETCH(QRect, client);
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        const QMargins frame(1, 20, 1, 5);
        const QRect kept = SystemPrintService::keptOnScreen(client, frame, available, minimum);
        QCOMPARE(kept, expected);
        if (kept.height() + 25 <= available.height()) QVERIFY(available.contains(kept.marginsAdded(frame)));
    }

    // The real print dialog, opened over a window low on the screen, grows by its options
    // ("خيارات") to about twice its height: it stays within the screen, its print and cancel
    // buttons where the mouse reaches them. Cancelled, it prints nothing.
    void printDialogWithItsOptionsStaysOnTheScreen()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget window;
        window.setGeometry(available.left(), available.bottom() - 260, available.width(), 250);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QString problem;
        int shownHeight = 0, grownHeight = 0;
        bool seen = false;
        const auto describe = [](const QRect &r) {
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        const auto offScreen = [&](QWidget *w, const QString &what) {
            const QRect shown(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (!available.contains(shown))
                problem += QStringLiteral("%1 at %2 outside %3; ").arg(what, describe(shown), describe(available));
        };
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || seen) return;
            seen = true;
            poll.stop();
            QTest::qWait(50);
            auto *box = dialog->findChild<QDialogButtonBox *>();
            QPushButton *options = nullptr;
            if (box)
                for (QAbstractButton *b : box->buttons())
                    if (box->buttonRole(b) == QDialogButtonBox::ResetRole) options = qobject_cast<QPushButton *>(b);
            if (!box || !options || !box->button(QDialogButtonBox::Ok) || !box->button(QDialogButtonBox::Cancel)) {
                problem = QStringLiteral("the dialog's buttons were not found");
                dialog->reject();
                return;
            }
            shownHeight = dialog->height();
            QTest::mouseClick(options, Qt::LeftButton);
            QTest::qWait(100);
            grownHeight = dialog->height();
            if (!available.contains(dialog->frameGeometry()))
                problem += QStringLiteral("dialog at %1 outside %2; ")
                               .arg(describe(dialog->frameGeometry()), describe(available));
            offScreen(box->button(QDialogButtonBox::Ok), QStringLiteral("print button"));
            offScreen(box->button(QDialogButtonBox::Cancel), QStringLiteral("cancel button"));
            QTest::mouseClick(box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        });
        poll.start();
        const DialogPrint print = printThroughTheDialog();
        QVERIFY(seen);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY2(grownHeight > shownHeight * 3 / 2,
                 qPrintable(QStringLiteral("%1 -> %2").arg(shownHeight).arg(grownHeight)));
        QVERIFY(!print.printed);
        QVERIFY(print.queueUntouched);
    }

    // Each print's dialog starts from its own document, whatever the last print chose: through
    // the real dialog, printed to a file, an A4 document with three copies of its page 2, then
    // a landscape report accepted as shown: one copy, every page, its own paper.
    void nextPrintStartsFromItsOwnDocument()
    {
        QTemporaryDir dir;
        struct Seen
        {
            int copiesShown = -1;
            bool everyPageShown = false;
            int copies = -1;
            QString pageRanges;
            QSizeF paper;
        };
        QList<Seen> seen;
        QString problem;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            auto *copies = dialog->findChild<QSpinBox *>(QStringLiteral("copies"));
            auto *everyPage = dialog->findChild<QRadioButton *>(QStringLiteral("printAll"));
            auto *range = dialog->findChild<QRadioButton *>(QStringLiteral("printRange"));
            auto *from = dialog->findChild<QSpinBox *>(QStringLiteral("from"));
            auto *to = dialog->findChild<QSpinBox *>(QStringLiteral("to"));
            auto *box = dialog->findChild<QDialogButtonBox *>();
            if (!printers || !file || !copies || !everyPage || !range || !from || !to || !box) {
                problem = QStringLiteral("the dialog's fields were not found");
                dialog->reject();
                return;
            }
            Seen print{.copiesShown = copies->value(), .everyPageShown = everyPage->isChecked()};
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            file->setText(dir.filePath(QStringLiteral("print-%1.pdf").arg(seen.size() + 1)));
            if (seen.isEmpty()) {
                copies->setValue(3);
                range->setChecked(true);
                from->setValue(2);
                to->setValue(2);
            }
            QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            const QPrinter &printer = *dialog->printer();
            print.copies = printer.copyCount();
            print.pageRanges = printer.pageRanges().toString();
            print.paper = printer.pageLayout().fullRect(QPageLayout::Point).size();
            seen.append(print);
        });
        poll.start();
        RecordingPrintSystem queue;
        PrintSystem::setInstance(&queue);
        SystemPrintService system;
        const QByteArray a4 = twoPageDocument(Pdf::PageSetup::a4Portrait());
        const QByteArray report = twoPageDocument(Pdf::PageSetup::a4Landscape());
        const bool first = await(system.printPdf(a4, QStringLiteral("invoice")));
        const bool second = await(system.printPdf(report, QStringLiteral("report")));
        PrintSystem::setInstance(nullptr);
        poll.stop();

        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(first && second);
        QVERIFY(queue.submissions.isEmpty() && queue.drawn.isEmpty());
        QCOMPARE(seen.size(), 2);
        // The first print took its choice: three copies of page 2.
        QCOMPARE(seen[0].copies, 3);
        QCOMPARE(seen[0].pageRanges, QStringLiteral("2"));
        QFile firstFile(dir.filePath(QStringLiteral("print-1.pdf")));
        QVERIFY(firstFile.open(QIODevice::ReadOnly));
        QCOMPARE(PdfReader(firstFile.readAll()).pageCount(), 1);
        // The second starts afresh and prints its own document on its own paper.
        QCOMPARE(seen[1].copiesShown, 1);
        QVERIFY(seen[1].everyPageShown);
        QCOMPARE(seen[1].copies, 1);
        QCOMPARE(seen[1].pageRanges, QString());
        QVERIFY2(std::abs(seen[1].paper.width() - Pdf::a4Height) <= 1
                     && std::abs(seen[1].paper.height() - Pdf::a4Width) <= 1,
                 qPrintable(QStringLiteral("%1x%2 pt").arg(seen[1].paper.width()).arg(seen[1].paper.height())));
        QFile secondFile(dir.filePath(QStringLiteral("print-2.pdf")));
        QVERIFY(secondFile.open(QIODevice::ReadOnly));
        QCOMPARE(secondFile.readAll(), report);
    }

    // Each reading of the printer list can wait a quarter of a second for printers on the
    // network. A print reads it once, before the dialog is built (off the interface thread);
    // the printer's and the dialog's own readings get that list, the same printers the print
    // system names. Turned off, each reading goes to the print system.
    void printDialogReadsThePrintersOnce_data()
    {
        QTest::addColumn<QByteArray>("keep");
        QTest::addColumn<bool>("once");
        QTest::newRow("kept") << QByteArray() << true;
        QTest::newRow("switched off") << QByteArray("0") << false;
    }

    void printDialogReadsThePrintersOnce()
    {
        QFETCH(QByteArray, keep);
        QFETCH(bool, once);
        const QByteArray before = qgetenv("PUBLISHING_KEEP_PRINTER_LIST");
        qputenv("PUBLISHING_KEEP_PRINTER_LIST", "0");
        const QStringList systemNames = QPrinterInfo::availablePrinterNames();
        if (keep.isEmpty())
            qunsetenv("PUBLISHING_KEEP_PRINTER_LIST");
        else
            qputenv("PUBLISHING_KEEP_PRINTER_LIST", keep);

        const int readsBefore = PrinterList::reads();
        int readsAtDialog = -1;
        QStringList offered;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            poll.stop();
            readsAtDialog = PrinterList::reads() - readsBefore;
            // The dialog's printer box: the one whose entries include the system's printers,
            // or the first box when there are none.
            const QList<QComboBox *> boxes = dialog->findChildren<QComboBox *>();
            for (QComboBox *box : boxes) {
                QStringList items;
                for (int i = 0; i < box->count(); ++i)
                    items.append(box->itemText(i));
                if (!systemNames.isEmpty() && !items.contains(systemNames.first())) continue;
                for (const QString &item : items)
                    if (systemNames.contains(item)) offered.append(item);
                break;
            }
            dialog->reject();
        });
        poll.start();
        const DialogPrint print = printThroughTheDialog();
        if (before.isNull())
            qunsetenv("PUBLISHING_KEEP_PRINTER_LIST");
        else
            qputenv("PUBLISHING_KEEP_PRINTER_LIST", before);

        QVERIFY(!print.printed && print.queueUntouched);
        QVERIFY2(readsAtDialog >= 0, "the print dialog was not shown");
        if (once)
            QCOMPARE(readsAtDialog, 1);
        else
            QVERIFY2(readsAtDialog >= 3, qPrintable(QString::number(readsAtDialog)));
        QStringList sortedOffered = offered, sortedSystem = systemNames;
        sortedOffered.sort();
        sortedSystem.sort();
        QCOMPARE(sortedOffered, sortedSystem);
    }
};

PUBLISHING_TEST(PrintServiceTest)
#include "print_service_test.moc"
