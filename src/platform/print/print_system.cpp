/*
 * Sends print jobs to CUPS by two routes. A finished PDF goes through a child lp process whose
 * exit status decides success; a drawn file goes through cupsPrintFile, found in libcups at run
 * time and called on a worker thread. Either way a refusal becomes an AppException, with the print
 * system's own words added when it gave any.
 */
#include "platform/print/print_system.h"

#include "models/app_exception.h"

#include <QCoroProcess>
#include <QCoroThread>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <vector>

namespace {
PrintSystem *replacementSystem = nullptr;

QString lpProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("lp"));
}

// The CUPS library's own C interface (libcups2, which Qt's printing loads).
struct CupsOption
{
    char *name;
    char *value;
};
using CupsPrintFile = int (*)(const char *, const char *, const char *, int, CupsOption *);
using CupsLastErrorString = const char *(*)();
}

PrintSystem &PrintSystem::instance()
{
    static CupsPrintSystem cups;
    return replacementSystem ? *replacementSystem : cups;
}

void PrintSystem::setInstance(PrintSystem *system)
{
    replacementSystem = system;
}

bool CupsPrintSystem::takesPdf(const QString &printer) const
{
    // Every CUPS queue converts PDF for its printer; without lp the document is drawn for the
    // printer instead.
    return !printer.isEmpty() && !lpProgram().isEmpty();
}

// Empty choices are left out, so that the queue's own settings apply to them. Two collated copies
// of pages "1-3" on queue "Office", with no title, sides or media, give: -d Office -n 2 -o
// page-ranges=1-3 -o collate=true, then the file.
QStringList CupsPrintSystem::lpArguments(const QString &file, const Job &job)
{
    // A count below 1 is sent as 1: 0 copies gives "-n 1".
    QStringList args{QStringLiteral("-d"), job.printer, QStringLiteral("-n"), QString::number(std::max(1, job.copies))};
    if (!job.title.isEmpty()) args << QStringLiteral("-t") << job.title;
    const auto option = [&args](const QString &name, const QString &value) {
        if (!value.isEmpty()) args << QStringLiteral("-o") << name + QLatin1Char('=') + value;
    };
    option(QStringLiteral("page-ranges"), job.pageRanges);
    option(QStringLiteral("sides"), job.sides);
    option(QStringLiteral("media"), job.media);
    if (job.copies > 1)
        option(QStringLiteral("collate"), job.collate ? QStringLiteral("true") : QStringLiteral("false"));
    args << file;
    return args;
}

QCoro::Task<void> CupsPrintSystem::submitPdf(QString file, Job job)
{
    const QString failure = QStringLiteral("تعذر إرسال المستند إلى الطابعة");
    const QString program = lpProgram();
    if (program.isEmpty()) throw AppException(failure);
    QProcess lp;
    lp.setProgram(program);
    lp.setArguments(lpArguments(file, job));
    lp.start(QIODevice::ReadOnly);
    auto watched = qCoro(lp);
    if (!co_await watched.waitForStarted()) throw AppException(failure + QStringLiteral(": ") + lp.errorString());
    if (!co_await watched.waitForFinished(submitTimeoutMs)) {
        // kill() does not wait for the process to end; the short wait after it lets lp finish
        // dying before the QProcess is destroyed by the throw.
        lp.kill();
        lp.waitForFinished(1000);
        throw AppException(failure);
    }
    // The exit code means something only after a normal exit, so a crash is tested for first. What
    // lp wrote to its error output is in the locale's encoding.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        throw AppException(said.isEmpty() ? failure : failure + QStringLiteral(": ") + said);
    }
}

QList<std::pair<QByteArray, QByteArray>> CupsPrintSystem::drawnOptions(const Job &job)
{
    // The drawn file holds the chosen pages only: no page range.
    QList<std::pair<QByteArray, QByteArray>> options{{"copies", QByteArray::number(std::max(1, job.copies))}};
    if (job.copies > 1) options.emplaceBack("collate", job.collate ? "true" : "false");
    if (!job.sides.isEmpty()) options.emplaceBack("sides", job.sides.toUtf8());
    if (!job.media.isEmpty()) options.emplaceBack("media", job.media.toUtf8());
    return options;
}

QCoro::Task<void> CupsPrintSystem::submitDrawn(QString file, Job job)
{
    const QString failure = QStringLiteral("تعذر إرسال المستند إلى الطابعة");
    QLibrary cups(QStringLiteral("cups"), 2);
    const auto printFile = reinterpret_cast<CupsPrintFile>(cups.resolve("cupsPrintFile"));
    // Optional, unlike cupsPrintFile: without it a refusal is still reported, only without the
    // reason.
    const auto lastError = reinterpret_cast<CupsLastErrorString>(cups.resolve("cupsLastErrorString"));
    if (job.printer.isEmpty() || !printFile) throw AppException(failure);
    // The library waits while the file is copied to the queue: off the interface thread.
    auto outcome = std::make_shared<std::pair<int, QString>>(0, QString());
    // The lambda takes copies, so the thread does not depend on the coroutine's own variables; the
    // outcome is shared through its pointer, which is how the result comes back.
    std::unique_ptr<QThread> worker(QThread::create([=] {
        const QByteArray printer = job.printer.toUtf8();
        const QByteArray path = QFile::encodeName(file);
        const QByteArray title = job.title.toUtf8();
        QList<std::pair<QByteArray, QByteArray>> named = drawnOptions(job);
        std::vector<CupsOption> options;
        // The options point into the byte arrays of `named`, which must therefore stay unchanged
        // until printFile returns.
        for (auto &[name, value] : named)
            options.push_back({name.data(), value.data()});
        // cupsPrintFile returns the new job's number, or 0 when it fails; the 0 set at the start
        // thus also counts as a failure.
        outcome->first =
            printFile(printer.constData(), path.constData(), title.constData(), int(options.size()), options.data());
        // Asked for on this same thread, because libcups keeps its last error per thread.
        if (outcome->first == 0 && lastError) outcome->second = QString::fromUtf8(lastError());
    }));
    worker->start();
    auto watched = qCoro(worker.get());
    // The outcome is read only after the thread has ended, so it needs no lock, and the worker is
    // not destroyed while running.
    co_await watched.waitForFinished();
    if (outcome->first == 0)
        throw AppException(outcome->second.isEmpty() ? failure : failure + QStringLiteral(": ") + outcome->second);
}
