// The file log: place, line format, start lines, login blocks, and a folder that cannot be made.
#include "platform/user_folders.h"
#include "services/file_logger.h"
#include "support/await.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {
// Runs FileLogger against a temporary Documents folder and reads the log file back from disk to
// check it. Qt Test calls the class's own init() and cleanup() around each test, and these reset
// the logger and redirect UserFolders, state that would otherwise carry over from one test to the
// next. A test then starts the log with FileLogger::init(), awaits each call and only afterwards
// reads the file. Most comparisons strip the time stamp first, since it changes from run to run.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    // Text ending in a line break splits into one extra empty piece: "a\nb\n" gives "a", "b" and
    // "". Only that piece is dropped, so an empty file gives an empty list and a real blank line
    // before the end still counts.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The line without its time stamp: "[APP] message".
QString untimed(const QString &line)
{
    // Anchored at the start, the pattern takes the stamp alone and leaves the "[APP]" that
    // follows. A line without a stamp comes back unchanged.
    static const QRegularExpression stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\])");
    return QString(line).remove(stamp);
}
}

class FileLoggerTest : public QObject
{
    Q_OBJECT
private:
    // One folder serves the whole class; init() empties it before each test.
    QTemporaryDir m_dir;
    QString logPath() const { return m_dir.path() + "/Documents/RivozarAde/logs/app.log"; }

private slots:
    void init()
    {
        // Without the reset, a log started by the previous test would make the next
        // FileLogger::init() add nothing.
        FileLogger::reset();
        // This removes the temporary folder itself too, so the next line has to make it again
        // along with Documents.
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path() + "/Documents");
        UserFolders::setOverride(m_dir.path() + "/Documents", {});
    }
    // Qt Test runs this after a failed test as well, so the override does not reach later tests.
    void cleanup()
    {
        FileLogger::reset();
        UserFolders::clearOverride();
    }

    void startWritesTwoLinesInTheFormat()
    {
        // Stamps hold whole seconds: a line written at 12:00:05.900 reads 12:00:05, earlier than a
        // moment taken at 12:00:05.800. Going back one second allows for that.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        await(FileLogger::init());
        QVERIFY(FileLogger::isInitialized());
        QCOMPARE(FileLogger::logFile(), std::optional<QString>(logPath()));
        const QStringList lines = readLines(logPath());
        QCOMPARE(lines.size(), 2);
        QCOMPARE(untimed(lines[0]), QStringLiteral("[APP] === Application started ==="));
        QCOMPARE(untimed(lines[1]), QStringLiteral("[APP] Platform: ") + QSysInfo::kernelType().toLower());
        // "[yyyy-MM-dd HH:mm:ss]" in local time, 24-hour clock.
        const QDateTime stamped = QDateTime::fromString(lines[0].mid(1, 19), "yyyy-MM-dd HH:mm:ss");
        // A stamp in another format parses to an invalid date and fails here, before the range
        // check.
        QVERIFY(stamped.isValid());
        QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTime().addSecs(1));
    }

    void secondStartAddsNothingAndRunsAppend()
    {
        await(FileLogger::init());
        await(FileLogger::init());
        QCOMPARE(readLines(logPath()).size(), 2);
        await(FileLogger::log("APP", "first run"));
        // Next run: the old lines stay, the new ones follow.
        FileLogger::reset();
        await(FileLogger::init());
        await(FileLogger::log("LOGIN", "second run"));
        const QStringList lines = readLines(logPath());
        // Two start lines and one message from the first run, then the same from the second: 2 + 1
        // + 2 + 1 = 6. Index 3 is thus the second start and index 5 the last message.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(untimed(lines[2]), QStringLiteral("[APP] first run"));
        QCOMPARE(untimed(lines[3]), QStringLiteral("[APP] === Application started ==="));
        QCOMPARE(untimed(lines[5]), QStringLiteral("[LOGIN] second run"));
    }

    void messagesAreWrittenUnchanged()
    {
        await(FileLogger::init());
        // "%1" and "%2" would be altered if the message went through QString::arg() as a format,
        // and the line break must reach the file as it is.
        await(FileLogger::log("APP", "line one\nline two %1 %2 تجربة"));
        const QStringList lines = readLines(logPath());
        QCOMPARE(untimed(lines[2]), QStringLiteral("[APP] line one"));
        // The second half of a message has no stamp or tag of its own, so it is compared without
        // untimed().
        QCOMPARE(lines[3], QStringLiteral("line two %1 %2 تجربة"));
    }

    void loginBlocks_data()
    {
        // An absent optional means that the block has no such line. The rows spell out the
        // optional type because QTest needs each value to match its column's type.
        QTest::addColumn<std::optional<QString>>("response");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<std::optional<QString>>("stack");
        QTest::addColumn<QStringList>("expected");
        const QStringList head{"--- Login Attempt ---", "Server URL: http://h/api/auth/login", "Username: sara"};
        QTest::newRow("sending") << std::optional<QString>() << std::optional<QString>() << std::optional<QString>()
                                 << head + QStringList{"Status: S", "--- End Login ---"};
        QTest::newRow("response") << std::optional<QString>("body") << std::optional<QString>()
                                  << std::optional<QString>()
                                  << head + QStringList{"Status: S", "Response: body", "--- End Login ---"};
        QTest::newRow("error and stack") << std::optional<QString>() << std::optional<QString>("E: x")
                                         << std::optional<QString>("at f")
                                         << head
                                                + QStringList{"Status: S", "Error: E: x", "Stack: at f",
                                                              "--- End Login ---"};
    }
    void loginBlocks()
    {
        QFETCH(std::optional<QString>, response);
        QFETCH(std::optional<QString>, error);
        QFETCH(std::optional<QString>, stack);
        QFETCH(QStringList, expected);
        await(FileLogger::init());
        await(FileLogger::logLogin("http://h/api/auth/login", "sara", "S", response, error, stack));
        QStringList got;
        // The first two lines are the start lines, not part of the block.
        for (const QString &line : readLines(logPath()).mid(2)) {
            QVERIFY2(untimed(line).startsWith("[LOGIN] "), qPrintable(line));
            // "[LOGIN] " is 8 characters long.
            got << untimed(line).mid(8);
        }
        QCOMPARE(got, expected);
    }

    void folderThatCannotBeMadeTurnsTheLogOff()
    {
        // Documents is a plain file here, so no folder can be made below it.
        QFile blocker(m_dir.path() + "/blocker");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Replaces the folder set by init(), and must come before the log is started.
        UserFolders::setOverride(m_dir.path() + "/blocker", {});
        await(FileLogger::init());
        QVERIFY(!FileLogger::isInitialized());
        // With the log off, both calls must still finish without throwing.
        await(FileLogger::log("APP", "lost"));
        await(FileLogger::logLogin("u", "n", "SENDING"));
        QCOMPARE(FileLogger::logFile(), std::nullopt);
        QVERIFY(QFileInfo(m_dir.path() + "/blocker").isFile());
        QVERIFY(!QFile::exists(m_dir.path() + "/blocker/RivozarAde"));
    }

    void noDocumentsFolderTurnsTheLogOff()
    {
        UserFolders::setOverride({}, {});
        await(FileLogger::init());
        QVERIFY(!FileLogger::isInitialized());
    }

    void logBeforeStartWritesNothing()
    {
        await(FileLogger::log("APP", "too early"));
        QVERIFY(!QFile::exists(logPath()));
    }

    void lostWriteIsIgnored()
    {
        await(FileLogger::init());
        // The log folder vanished and a folder now stands where the file was: the line is lost quietly.
        QDir(m_dir.path() + "/Documents/RivozarAde/logs").removeRecursively();
        // A folder at the log's own path cannot be opened as a file, so the next write has to
        // fail.
        QDir().mkpath(logPath());
        await(FileLogger::log("APP", "lost"));
        // One failed write does not turn the log off, unlike a failure at the start.
        QVERIFY(FileLogger::isInitialized());
    }
};

PUBLISHING_TEST(FileLoggerTest)
#include "file_logger_test.moc"
