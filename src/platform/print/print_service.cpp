/*
 * Picks the service that screens print through: a replacement when one is set, else the system
 * service, else a fallback whose requests fail. The recording double at the end appends each
 * request to a list and answers without waiting for anything.
 */
#include "platform/print/print_service.h"

#include "models/app_exception.h"

namespace {
PrintService *replacement = nullptr;
PrintService *systemService = nullptr;

// Before the program has set its system service: printing fails loudly instead of seeming
// cancelled.
class NoPrintService : public PrintService
{
public:
    QCoro::Task<bool> printPdf(QByteArray, QString) override
    {
        throw AppException(QStringLiteral("تعذر بدء الطباعة"));
        // Never reached, but it makes the function a coroutine: the exception is held in the task
        // and surfaces where the caller awaits it, not at the call.
        co_return false;
    }
    QCoro::Task<bool> sharePdf(QByteArray, QString) override
    {
        throw AppException(QStringLiteral("تعذر بدء الطباعة"));
        co_return false;
    }
};
}

PrintService &PrintService::instance()
{
    static NoPrintService none;
    if (replacement) return *replacement;
    return systemService ? *systemService : none;
}

void PrintService::setInstance(PrintService *service)
{
    replacement = service;
}

void PrintService::setSystem(PrintService *service)
{
    systemService = service;
}

// ---- recording double ----

QCoro::Task<bool> RecordingPrintService::printPdf(QByteArray bytes, QString jobName)
{
    printed.append({jobName, bytes});
    co_return accept;
}

QCoro::Task<bool> RecordingPrintService::sharePdf(QByteArray bytes, QString fileName)
{
    shared.append({fileName, bytes});
    co_return accept;
}
