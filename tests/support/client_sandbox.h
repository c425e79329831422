#pragma once
// Points the client's platform layer at throwaway places for one test: preferences in a
// temporary INI file, a MemorySecretStore, Documents and Downloads in a temporary folder,
// and the file log off. Lets the client's requests under way end, then restores a clean
// client state when it goes away.
//
//   ClientSandbox sandbox;
//   ScriptedServer server;
//   sandbox.connect(server.apiBase(), "header.payload.sig");   // base address + held token
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class MemorySecretStore;

namespace TestSupport {

class ScriptedServer;

class ClientSandbox
{
public:
    ClientSandbox();
    ~ClientSandbox();
    ClientSandbox(const ClientSandbox &) = delete;
    ClientSandbox &operator=(const ClientSandbox &) = delete;

    // Runs the client's start-up with the given token in the secret store, then makes
    // apiBase the base address.
    void connect(const QString &apiBase, std::optional<QString> token = std::nullopt);

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString preferencesFile() const { return m_dir.path() + QStringLiteral("/prefs.ini"); }
    QString documents() const { return m_dir.path() + QStringLiteral("/Documents"); }
    QString downloads() const { return m_dir.path() + QStringLiteral("/Downloads"); }
    std::shared_ptr<MemorySecretStore> secrets() const { return m_secrets; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<MemorySecretStore> m_secrets;
};

// Logs in as "admin" with the next queued answer, so that the REST client holds a token and
// its database name.
void login();
// Queues a login answer of an administrator whose token names the database (none: no claim),
// and logs in with it.
void loginAs(ScriptedServer &server, const std::optional<QString> &database);

} // namespace TestSupport
