#pragma once
// The protected per-user secret store that keeps the login token between runs. The real
// one is the system keyring through QtKeychain; tests install a MemorySecretStore.
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class SecretStore
{
public:
    virtual ~SecretStore();

    // None when nothing is stored under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Removing a key that holds nothing is no failure.
    virtual QCoro::Task<void> remove(QString key) = 0;

    // The store of this run: the installed one, else a KeychainSecretStore. Callers keep
    // the pointer across their waits.
    static std::shared_ptr<SecretStore> instance();
    // Replaces the store of this run; null goes back to the keyring.
    static void install(std::shared_ptr<SecretStore> store);
};

// The system keyring. When it cannot be used (no secret service, or the user refused to
// unlock it) the values are kept in memory for this run only and never written to a plain
// file; the program goes on.
class KeychainSecretStore : public SecretStore
{
public:
    static constexpr const char *defaultService = "RivozarAde.publishing";
    explicit KeychainSecretStore(QString service = QString::fromLatin1(defaultService));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // True once the keyring failed and values live in memory for the rest of the run.
    bool usesMemoryOnly() const { return m_memoryOnly; }

private:
    void switchToMemory(const QString &reason);

    QString m_service;
    bool m_memoryOnly = false;
    QMap<QString, QString> m_memory;
};

// Keeps values in memory: the test double, and the model of the keyring fallback.
class MemorySecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Tests: every following operation throws StorageException with this text (none: works).
    void setFailure(std::optional<QString> message) { m_failure = std::move(message); }
    const QMap<QString, QString> &values() const { return m_values; }

private:
    void throwIfFailing() const;

    QMap<QString, QString> m_values;
    std::optional<QString> m_failure;
};
