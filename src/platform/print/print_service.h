#pragma once
// What screens do with finished PDF bytes: print them under a job name, or share-or-save them
// under a file name. Behind an interface so that screen tests record instead of printing.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QCoroTask>
#include <functional>

class QPrinter;

class PrintService
{
public:
    virtual ~PrintService() = default;

    // Shows the print dialog and prints the document; false when the user cancels.
    virtual QCoro::Task<bool> printPdf(QByteArray bytes, QString jobName) = 0;
    // Offers to save the document under the file name; false when the user cancels.
    virtual QCoro::Task<bool> sharePdf(QByteArray bytes, QString fileName) = 0;

    // The service screens use: the system one unless a test has set another.
    static PrintService &instance();
    // Replaces the service (not owned); nullptr restores the system one.
    static void setInstance(PrintService *service);
};

// The system print dialog and a save dialog that starts in the Documents folder.
class SystemPrintService : public PrintService
{
public:
    QCoro::Task<bool> printPdf(QByteArray bytes, QString jobName) override;
    QCoro::Task<bool> sharePdf(QByteArray bytes, QString fileName) override;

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
    static constexpr int maxImagePixels = 65000;
};

// A test double: records every request (job name or file name, and the bytes) and answers
// `accept` as the dialog would.
class RecordingPrintService : public PrintService
{
public:
    struct Job
    {
        QString name; // the job name or the file name
        QByteArray bytes;
    };

    QCoro::Task<bool> printPdf(QByteArray bytes, QString jobName) override;
    QCoro::Task<bool> sharePdf(QByteArray bytes, QString fileName) override;

    QList<Job> printed;
    QList<Job> shared;
    bool accept = true; // false: as if the user cancelled the dialog
};
