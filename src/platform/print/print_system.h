#pragma once
// The operating system's print queue, for printers that take a PDF file as it is (CUPS does,
// as document viewers print): the document's own pages, text and vectors reach the printer,
// and nothing is drawn again here. Behind an interface so that tests record the job instead
// of printing.
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <utility>

class PrintSystem
{
public:
    // What the print dialog chose, in the print system's own terms.
    struct Job
    {
        QString printer; // the queue's name
        QString title; // the job name the queue shows
        int copies = 1;
        bool collate = true;
        QString pageRanges; // "1-3,5"; empty: every page
        QString sides; // "one-sided", "two-sided-long-edge", "two-sided-short-edge"
        QString media; // the paper ("A4", "Custom.227x600" in points); empty: the printer's own
    };

    virtual ~PrintSystem() = default;

    // Whether the printer is one the print system takes PDF files for.
    virtual bool takesPdf(const QString &printer) const = 0;
    // Hands the PDF file to the queue; returns once the queue holds the job (the file may go
    // then). Throws AppException when the print system refuses it.
    virtual QCoro::Task<void> submitPdf(QString file, Job job) = 0;
    // Hands the queue a file the program drew for the printer (the chosen pages only), once
    // every page is drawn: a print cancelled while drawing never reaches the queue. Throws
    // AppException when the print system refuses it.
    virtual QCoro::Task<void> submitDrawn(QString file, Job job) = 0;

    // The CUPS queue unless a test has set another.
    static PrintSystem &instance();
    // Replaces the print system (not owned); nullptr restores CUPS.
    static void setInstance(PrintSystem *system);
};

// CUPS, through its `lp` command (started without a shell, one argument each); a drawn file
// through the CUPS library that Qt's printing itself uses (there is no lp then).
class CupsPrintSystem : public PrintSystem
{
public:
    bool takesPdf(const QString &printer) const override;
    QCoro::Task<void> submitPdf(QString file, Job job) override;
    QCoro::Task<void> submitDrawn(QString file, Job job) override;

    // The job's options for the CUPS library, as name and value.
    static QList<std::pair<QByteArray, QByteArray>> drawnOptions(const Job &job);

    // lp's arguments for the job.
    static QStringList lpArguments(const QString &file, const Job &job);
    // How long lp may take to hand the file over before the job counts as failed.
    static constexpr int submitTimeoutMs = 60000;
};
