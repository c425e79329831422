#include "platform/print/print_system.h"

#include "models/app_exception.h"

#include <QCoroProcess>
#include <QProcess>
#include <QStandardPaths>

namespace {
PrintSystem *replacementSystem = nullptr;

QString lpProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("lp"));
}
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

QStringList CupsPrintSystem::lpArguments(const QString &file, const Job &job)
{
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
        lp.kill();
        lp.waitForFinished(1000);
        throw AppException(failure);
    }
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        throw AppException(said.isEmpty() ? failure : failure + QStringLiteral(": ") + said);
    }
}
