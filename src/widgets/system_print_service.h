#pragma once
// The print service of the running program: the Qt print and save dialogs (they need
// widgets, so the service lives here and the documents layer keeps only the interface).
#include "platform/print/print_service.h"

#include <functional>

class QPrinter;

// The system print dialog and a save dialog that starts in the Documents folder.
class SystemPrintService : public PrintService
{
public:
    QCoro::Task<bool> printPdf(QByteArray bytes, QString jobName) override;
    QCoro::Task<bool> sharePdf(QByteArray bytes, QString fileName) override;

    // Sets the one system service of the process as PrintService's system service.
    static void install();

    // Renders each page of the document onto the printer at the printer's resolution (at
    // most maxRenderDpi), telling `pageStarts` (when given) each page's number from 1 and the
    // page count first. Throws AppException when the bytes are not a readable PDF.
    static void renderToPrinter(const QByteArray &bytes, QPrinter &printer,
                                const std::function<void(int page, int pages)> &pageStarts = {});

    // Tests answer the print dialog: called where the dialog would be built and shown, with
    // the printer it would set up; true as if the user pressed print. Empty: the real dialog.
    using Dialog = std::function<bool(QPrinter &printer)>;
    static void setDialog(Dialog dialog);
    // Where the save dialog starts: the file name in the user's Documents folder.
    static QString suggestedPath(const QString &fileName);
    // The chosen path with ".pdf" added unless it already ends so (in any letter case): a
    // name typed as "invoice_12" or "report.v2" is saved as a PDF file all the same.
    static QString withPdfExtension(const QString &path);
    // Writes the bytes as they are; throws AppException when the file cannot be written.
    static void writeFile(const QString &path, const QByteArray &bytes);

    // A page image at 600 dpi is about 140 MB for A4; higher resolutions add nothing to print.
    static constexpr int maxRenderDpi = 600;
    // The tallest page image drawn onto the printer; a taller page is rendered at a lower
    // resolution.
    static constexpr int maxImagePixels = 32000;
};
