/*
 * Keeps secrets in the system keyring through QtKeychain, or in a map. Each keyring operation
 * builds a job, awaits runJob and branches on the job's error; an error it has no specific answer
 * for moves the store to its map for good. The failed operation is then completed there, so the
 * caller sees no exception. MemorySecretStore uses a map from the start.
 */
#include "platform/secret_store.h"

#include "models/app_exception.h"

#include <QCoroSignal>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
std::shared_ptr<SecretStore> &installedSecretStore()
{
    static std::shared_ptr<SecretStore> store;
    return store;
}

// Starts the job once the caller waits for it, so that a job finishing at once is not
// missed, and waits for its end.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

QString describe(const QKeychain::Job &job)
{
    return QStringLiteral("error %1: %2").arg(int(job.error())).arg(job.errorString());
}
} // namespace

SecretStore::~SecretStore() = default;

// Returns a shared pointer, so an install() during a wait does not destroy a store still in use.
// After install(null) the next call makes a fresh KeychainSecretStore, which tries the keyring
// again.
std::shared_ptr<SecretStore> SecretStore::instance()
{
    if (!installedSecretStore()) installedSecretStore() = std::make_shared<KeychainSecretStore>();
    return installedSecretStore();
}

void SecretStore::install(std::shared_ptr<SecretStore> store)
{
    installedSecretStore() = std::move(store);
}

// ---- KeychainSecretStore ----

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

void KeychainSecretStore::switchToMemory(const QString &reason)
{
    // Operations can overlap and fail one after another; only the first failure is logged.
    if (!m_memoryOnly)
        qWarning("The system keyring cannot be used (%s); the login is kept for this run only.", qPrintable(reason));
    m_memoryOnly = true;
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    if (!m_memoryOnly) {
        QKeychain::ReadPasswordJob job(m_service);
        // The job lives in the coroutine's frame and is read after it finishes, so QtKeychain must
        // not delete it itself.
        job.setAutoDelete(false);
        job.setKey(key);
        co_await runJob(&job);
        if (job.error() == QKeychain::NoError) co_return job.textData();
        if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
        // Falls through to the map, which holds only what was written since the switch: a value
        // stored in the keyring earlier reads as none.
        switchToMemory(describe(job));
    }
    if (!m_memory.contains(key)) co_return std::nullopt;
    co_return m_memory.value(key);
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value)
{
    if (!m_memoryOnly) {
        QKeychain::WritePasswordJob job(m_service);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(value);
        co_await runJob(&job);
        if (job.error() == QKeychain::NoError) co_return;
        switchToMemory(describe(job));
    }
    m_memory.insert(key, value);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    // Done before the keyring is tried, so nothing is left to do in the map if the job below makes
    // the store switch to memory.
    m_memory.remove(key);
    if (m_memoryOnly) co_return;
    QKeychain::DeletePasswordJob job(m_service);
    job.setAutoDelete(false);
    job.setKey(key);
    co_await runJob(&job);
    switch (job.error()) {
    case QKeychain::NoError:
    case QKeychain::EntryNotFound: co_return;
    case QKeychain::CouldNotDeleteEntry:
        // The keyring works but still holds the value: the caller must know.
        throw StorageException(QStringLiteral("The keyring could not delete \"%1\" (%2)").arg(key, job.errorString()));
    default: switchToMemory(describe(job));
    }
}

// ---- MemorySecretStore ----

void MemorySecretStore::throwIfFailing() const
{
    // Called from coroutines, so the exception reaches the caller when it awaits the task.
    if (m_failure) throw StorageException(*m_failure);
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key)
{
    throwIfFailing();
    if (!m_values.contains(key)) co_return std::nullopt;
    co_return m_values.value(key);
}

QCoro::Task<void> MemorySecretStore::write(QString key, QString value)
{
    throwIfFailing();
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<void> MemorySecretStore::remove(QString key)
{
    throwIfFailing();
    m_values.remove(key);
    co_return;
}
