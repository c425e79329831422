#pragma once
// The project's own REST server, started in-process for client tests: 127.0.0.1 on a free
// port, a fresh temporary data folder, and a known administrator. Stops and removes its
// data in the destructor.
#include <QString>
#include <memory>

namespace TestSupport {

class LocalServer
{
public:
    // Compressed: large answers go out gzip-compressed as to a peer on another machine.
    enum class Answers { AsToThisMachine, Compressed };
    explicit LocalServer(Answers answers = Answers::AsToThisMachine);
    ~LocalServer();
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;
    // origin() + "/api"
    QString apiBase() const;
    // The administrator made on the first start.
    static QString adminUsername() { return QStringLiteral("admin"); }
    static QString adminPassword() { return QStringLiteral("test-admin-password"); }
    // The "database" claim of its tokens.
    static QString databaseName() { return QStringLiteral("main"); }
    QString dataDir() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace TestSupport
