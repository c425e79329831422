#pragma once
// The print service of the running program: the Qt print and save dialogs (they need
// widgets, so the service lives here and the documents layer keeps only the interface).
#include "platform/print/print_service.h"
#include "platform/print/print_system.h"

#include <QList>
#include <QMargins>
#include <QPrinter>
#include <functional>

class PrintProgress;

// The system print dialog and a save dialog that starts in the Documents folder.
//
// What the dialog chose decides how the document goes: printed to a file, the document's own
// PDF (of the chosen pages) is written; to a printer the print system takes PDF files for
// (CUPS), the file goes to its queue with the printer, copies, page range, sides and paper
// chosen; to any other printer the pages are drawn off the interface thread into a file that
// goes to the queue once they all are, while a card counts them and can cancel (a cancelled
// print sends nothing). The window keeps answering throughout but while the dialog itself is
// built; the dialog stays within the screen, frame and buttons, however it grows.
class SystemPrintService : public PrintService
{
public:
    QCoro::Task<bool> printPdf(QByteArray bytes, QString jobName) override;
    QCoro::Task<bool> sharePdf(QByteArray bytes, QString fileName) override;

    // Sets the one system service of the process as PrintService's system service.
    static void install();

    // The pages (from 1, ascending) of a document of `pageCount` pages that the printer's page
    // range holds; every page when it names none.
    static QList<int> chosenPages(const QPrinter &printer, int pageCount);
    // The pages in the print system's form: "1-3,5".
    static QString rangeText(const QList<int> &pages);
    // The print system's job for the queue and what the dialog set on the printer, of the
    // chosen pages (every page when they are all or none of the document's).
    static PrintSystem::Job jobFor(const QPrinter &printer, const QString &queue, const QList<int> &pages,
                                   int pageCount);

    // Renders `pages` of the document (numbers from 1; empty: every page) onto the printer at
    // the printer's resolution (at most maxRenderDpi), telling `pageStarts` (when given) each
    // page's place from 1 and the count first; false from it stops the print, which is
    // aborted. Runs on any thread. True when every page was printed. Throws AppException when
    // the bytes are not a readable PDF.
    static bool renderToPrinter(const QByteArray &bytes, QPrinter &printer,
                                const std::function<bool(int page, int pages)> &pageStarts = {},
                                const QList<int> &pages = {});
    // The print system's "sides" for the dialog's duplex choice.
    static QString sidesFor(QPrinter::DuplexMode duplex, QPageLayout::Orientation orientation);

    // renderToPrinter on a worker thread while `progress` counts the pages and offers to
    // cancel, the card hidden after; false when the user cancelled. The printer is the
    // worker's until it returns.
    static QCoro::Task<bool> renderInBackground(QByteArray bytes, QPrinter &printer, QList<int> pages,
                                                PrintProgress &progress);

    // Tests answer the print dialog: called where the dialog would be built and shown, with
    // the printer it would set up and the print system's name of the printer chosen (a test
    // names one the machine need not have); true as if the user pressed print. Empty: the
    // real dialog.
    using Dialog = std::function<bool(QPrinter &printer, QString &queue)>;
    static void setDialog(Dialog dialog);
    // Where the save dialog starts: the file name in the user's Documents folder.
    static QString suggestedPath(const QString &fileName);
    // The chosen path with ".pdf" added unless it already ends so (in any letter case): a
    // name typed as "invoice_12" or "report.v2" is saved as a PDF file all the same.
    static QString withPdfExtension(const QString &path);
    // Writes the bytes as they are; throws AppException when the file cannot be written.
    static void writeFile(const QString &path, const QByteArray &bytes);

    // The geometry of a window of geometry `client` whose frame adds `frame` round it, shrunk
    // (not below `minimum`) and then moved the least so that it and its frame lie within
    // `available`; the top left stays on the area when it cannot all fit.
    static QRect keptOnScreen(const QRect &client, const QMargins &frame, const QRect &available, const QSize &minimum);

    // A page image at 600 dpi is about 140 MB for A4; higher resolutions add nothing to print.
    static constexpr int maxRenderDpi = 600;
    // The tallest page image drawn onto the printer; a taller page is rendered at a lower
    // resolution.
    static constexpr int maxImagePixels = 32000;
};
