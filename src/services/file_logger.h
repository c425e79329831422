#pragma once
// The application's one log file: "app.log" in "RivozarAde/logs" under the Documents
// folder, appended across runs. Each line is "[yyyy-MM-dd HH:mm:ss][TAG] message".
// Nothing here ever throws: a log that cannot be prepared stays off for the run, and a
// line that cannot be written is lost. Passwords and tokens never reach it.
#include <QCoroTask>
#include <QString>
#include <optional>

class FileLogger
{
public:
    FileLogger() = delete;

    // Prepares the log once per run and writes the start lines.
    static QCoro::Task<void> init();
    // Appends one line (when the log is prepared).
    static QCoro::Task<void> log(QString tag, QString message);
    // Appends the block of one login step, from "--- Login Attempt ---" to "--- End Login ---".
    static QCoro::Task<void> logLogin(QString url, QString username, QString status,
                                      std::optional<QString> response = std::nullopt,
                                      std::optional<QString> error = std::nullopt,
                                      std::optional<QString> stack = std::nullopt);

    static bool isInitialized();
    // The log file, once prepared.
    static std::optional<QString> logFile();

    // Forgets the prepared log so that init() prepares it anew (tests).
    static void reset();
};
