// The print service: the recording double that screen tests use, rendering PDF pages onto a
// printer, and writing a saved document.
#include "models/app_exception.h"
#include "platform/print/print_service.h"
#include "platform/user_folders.h"
#include "services/pdf/pdf_document.h"
#include "services/pdf/pdf_service.h"
#include "support/await.h"
#include "support/pdf_test_util.h"
#include "support/test_registry.h"
#include "widgets/system_print_service.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {
// Two pages, a red block near the top-right corner of the first and a blue one on the second.
QByteArray twoPageDocument(const Pdf::PageSetup &setup)
{
    Pdf::Document document(setup);
    document.add(Pdf::row({Pdf::box(nullptr, {.width = 100, .height = 50, .background = QColor(Qt::red)})}));
    document.add(Pdf::pageBreak());
    document.add(Pdf::box(nullptr, {.width = 100, .height = 50, .background = QColor(Qt::blue)}));
    return document.save();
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
                     qPrintable(QString("%1 %2 against %3 %4").arg(got.top()).arg(got.height()).arg(expected.top()).arg(expected.height())));
        }
    }

    // The last page of a 600-line receipt printed at 600 dpi carries every line the document
    // has: the totals at its foot ("الصافي" in bold) were once drawn only in fragments.
    void longReceiptPrintsItsTotalsWhole()
    {
        PublishingSalesInvoice invoice;
        invoice.invoiceNumber = 4;
        invoice.date = QStringLiteral("2025-03-05");
        invoice.clientName = QStringLiteral("مكتبة النور");
        invoice.total = invoice.netTotal = 300000;
        for (int i = 0; i < 600; ++i) {
            PublishingSaleItem line;
            line.bookName = QStringLiteral("كتاب الأدب");
            line.quantity = 2;
            line.price = 250;
            line.total = 500;
            invoice.items.append(line);
        }
        const QByteArray bytes =
            await(PdfService::generatePublishingInvoiceReceiptPdf(std::nullopt, std::nullopt, invoice, invoice.items));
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
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->objectName() == QLatin1String("PrintProgress")
                                                                   && p->isVisible())
                    return p->labelText();
            return QString();
        };
        SystemPrintService::setDialog([&](QPrinter &printer) {
            whileDialog = noticeText();
            waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            printer.setResolution(72);
            // Fires while the pages render.
            if (accept) QTimer::singleShot(0, [&] { whilePrinting = noticeText(); });
            return accept;
        });
        SystemPrintService system;
        const bool printed = await(system.printPdf(twoPageDocument(Pdf::PageSetup::a4Portrait()), QStringLiteral("job")));
        SystemPrintService::setDialog({});
        QCOMPARE(printed, accept);
        QCOMPARE(whileDialog, QStringLiteral("جاري تجهيز الطباعة..."));
        QVERIFY(waitCursor);
        if (accept) {
            QCOMPARE(whilePrinting, QStringLiteral("جاري الطباعة: صفحة 1 من 2"));
            QFile file(output);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(PdfReader(file.readAll()).pageCount(), 2);
        }
        QCOMPARE(noticeText(), QString());
        QVERIFY(!QApplication::overrideCursor());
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

        QVERIFY_THROWS_EXCEPTION(AppException, SystemPrintService::writeFile(dir.filePath(QStringLiteral("missing/x.pdf")), bytes));
    }

    void saveDialogStartsInDocuments()
    {
        QTemporaryDir dir;
        const QString documents = dir.filePath(QStringLiteral("Documents"));
        UserFolders::setOverride(documents, QString());
        QCOMPARE(SystemPrintService::suggestedPath(QStringLiteral("invoice_7.pdf")), QDir(documents).filePath(QStringLiteral("invoice_7.pdf")));
        // Only the name counts: a caller's folder part cannot move the file elsewhere.
        QCOMPARE(SystemPrintService::suggestedPath(QStringLiteral("../../etc/x.pdf")), QDir(documents).filePath(QStringLiteral("x.pdf")));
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
};

PUBLISHING_TEST(PrintServiceTest)
#include "print_service_test.moc"
