/*
 * Keeps one process-wide state that init() fills and the other methods read. Until init() has
 * found the Documents folder, made the log folder and set the path, log() drops what it is given.
 * logLogin() writes its block through log(), one line at a time, so both follow the same rule. The
 * methods are coroutines, but the file work runs on the calling thread.
 */
#include "services/file_logger.h"

#include "platform/user_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSysInfo>

namespace {
struct LoggerState
{
    std::optional<QString> file;
    bool initialized = false;
};

LoggerState &loggerState()
{
    static LoggerState s;
    return s;
}

QString operatingSystemName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#else
    return QSysInfo::kernelType().toLower();
#endif
}

// Opens and closes the file for each line, so no handle is held between lines; the append mode
// creates the file when it is not there.
void appendLine(const QString &path, const QString &line)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(line.toUtf8());
}
} // namespace

QCoro::Task<void> FileLogger::init()
{
    if (loggerState().initialized) co_return;
    const QString documents = UserFolders::documents();
    // An early return leaves initialized false, so a later init() tries again.
    if (documents.isEmpty()) co_return;
    const QString folder = documents + QStringLiteral("/RivozarAde/logs");
    if (!QDir().mkpath(folder)) co_return;
    loggerState().file = folder + QStringLiteral("/app.log");
    // Set before the start lines below, which log() would otherwise drop.
    loggerState().initialized = true;
    co_await log(QStringLiteral("APP"), QStringLiteral("=== Application started ==="));
    co_await log(QStringLiteral("APP"), QStringLiteral("Platform: ") + operatingSystemName());
}

QCoro::Task<void> FileLogger::log(QString tag, QString message)
{
    if (!loggerState().initialized || !loggerState().file) co_return;
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The three texts are put in by one arg() call, so a "%1" inside the message stays as it is.
    appendLine(*loggerState().file, QStringLiteral("[%1][%2] %3\n").arg(time, tag, message));
}

QCoro::Task<void> FileLogger::logLogin(QString url, QString username, QString status, std::optional<QString> response,
                                       std::optional<QString> error, std::optional<QString> stack)
{
    const QString tag = QStringLiteral("LOGIN");
    co_await log(tag, QStringLiteral("--- Login Attempt ---"));
    co_await log(tag, QStringLiteral("Server URL: ") + url);
    co_await log(tag, QStringLiteral("Username: ") + username);
    co_await log(tag, QStringLiteral("Status: ") + status);
    // An absent part gets no line; one that is present but empty still gets its label.
    if (response) co_await log(tag, QStringLiteral("Response: ") + *response);
    if (error) co_await log(tag, QStringLiteral("Error: ") + *error);
    if (stack) co_await log(tag, QStringLiteral("Stack: ") + *stack);
    co_await log(tag, QStringLiteral("--- End Login ---"));
}

bool FileLogger::isInitialized()
{
    return loggerState().initialized;
}

std::optional<QString> FileLogger::logFile()
{
    return loggerState().file;
}

void FileLogger::reset()
{
    loggerState() = LoggerState{};
}
