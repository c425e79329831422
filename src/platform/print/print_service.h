#pragma once
// What screens do with finished PDF bytes: print them under a job name, or share-or-save them
// under a file name. Behind an interface so that screen tests record instead of printing.
#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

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
    // Sets the system service (not owned), which opens the print and save dialogs; the
    // application sets it at start (SystemPrintService::install, in the ui target).
    static void setSystem(PrintService *service);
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
