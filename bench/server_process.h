#pragma once
// The stand-in server run as a process of its own, for the benchmarks that measure the client
// alone: the client's preferences, secret store and folders kept in a folder of the run's.
#include "bench_support.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "platform/user_folders.h"
#include "services/api_session.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

namespace Bench {

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg gives it.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts `serverPath` over `data` with the administrator's `password`, points the client at it
// (its settings in `dir`) and waits until it answers. False, said on stderr, when it does not.
inline bool startServerProcess(QProcess &server, const QTemporaryDir &dir, const QString &serverPath,
                               const QString &data, const QString &password)
{
    Preferences::install(std::make_unique<Preferences>(dir.filePath(QStringLiteral("prefs.ini"))));
    SecretStore::install(std::make_shared<MemorySecretStore>());
    UserFolders::setOverride(dir.filePath(QStringLiteral("Documents")), dir.filePath(QStringLiteral("Downloads")));

    const int port = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PUBLISHING_ADMIN_PASSWORD"), password);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(serverPath, {QStringLiteral("--port"), QString::number(port), QStringLiteral("--data-dir"), data});
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "cannot start %s\n", qPrintable(serverPath));
        return false;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1/api").arg(port);
    Preferences::instance().setString(QStringLiteral("server_url"), base);
    Preferences::instance().setBool(QStringLiteral("server_url_configured"), true);
    await(ApiSession::init());
    for (int tries = 0;; ++tries) {
        if (await(ApiSession::testServerConnection(base)).value(QStringLiteral("success")).toBool()) return true;
        if (tries > 300) {
            std::fprintf(stderr, "the server does not answer\n");
            return false;
        }
        QThread::msleep(100);
    }
}

} // namespace Bench
