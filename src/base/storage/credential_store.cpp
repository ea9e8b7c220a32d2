/*
 * Keeps secrets in a hash of this process or in the platform's keychain, and joins the two in a
 * store that starts with the keychain and can change over to memory. Each keychain call builds one
 * job, waits for it and turns its error code into a result or an exception. The exception's type
 * steers what follows: CredentialStoreUnavailable makes the joined store switch over and repeat
 * the call in memory, while a plain CredentialStoreError goes through to the caller.
 */
#include "storage/credential_store.h"

#include "common/print.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

namespace velyn {

CredentialStoreError::CredentialStoreError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

// ---- In memory ------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(const QString& key) {
    const auto it = m_secrets.constFind(key);
    // An empty secret that was stored comes back as an optional holding an empty string, which
    // differs from the nullopt of a missing key.
    co_return it == m_secrets.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> MemoryCredentialStore::write(const QString& key, const QString& secret) {
    m_secrets.insert(key, secret);
    co_return;
}

QCoro::Task<void> MemoryCredentialStore::remove(const QString& key) {
    m_secrets.remove(key);
    co_return;
}

// ---- Keychain -------------------------------------------------------------------------------------------

namespace {

// Runs one keychain job to its end; the job is owned here, not deleted by the library behind our back.
QCoro::Task<void> runJob(QKeychain::Job& job) {
    // The callers hold the job as a local variable, so a deletion by the library would free an
    // object that has no heap allocation of its own.
    job.setAutoDelete(false);
    // The library could otherwise keep secrets in a plain settings file when no keychain answers.
    job.setInsecureFallback(false);
    job.start();
    // Callers look at the job's error and data only after this, since both are settled when the
    // job finishes.
    co_await qCoro(&job, &QKeychain::Job::finished);
}

// Picks the exception type that FailClosedCredentialStore acts on. The three listed codes make it
// give up the keychain for the rest of the run; another code, such as AccessDeniedByUser, fails
// this one call and leaves the keychain in use.
[[noreturn]] void throwFor(const QKeychain::Job& job, const QString& what, const QString& key) {
    const QString message =
        QStringLiteral("Could not %1 the secret \"%2\": %3").arg(what, key, job.errorString());
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        throw CredentialStoreUnavailable(message);
    default:
        throw CredentialStoreError(message);
    }
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(const QString& key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
    // Tested before the general error check, because a key without an entry is an ordinary answer
    // here and would otherwise throw.
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throwFor(job, QStringLiteral("read"), key);
    co_return job.textData();
}

QCoro::Task<void> KeychainCredentialStore::write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(secret);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError)
        throwFor(job, QStringLiteral("store"), key);
}

QCoro::Task<void> KeychainCredentialStore::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await runJob(job);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throwFor(job, QStringLiteral("remove"), key);
}

// ---- Failing closed -------------------------------------------------------------------------------------

FailClosedCredentialStore::FailClosedCredentialStore(std::unique_ptr<CredentialStore> platform)
    : m_platform(std::move(platform)) {}

// Goes one way: nothing sets the flag back. Several calls can be waiting on the keychain when it
// fails, and each reaches this method; the early return keeps the warning to one.
void FailClosedCredentialStore::switchToMemory(const CredentialStoreUnavailable& reason) {
    if (m_inMemory)
        return;
    m_inMemory = true;
    commonPrint().log(QStringLiteral("No credential store is available (%1); secrets are kept in memory for "
                                     "this run only and are not saved")
                          .arg(QString::fromUtf8(reason.what())),
                      LogLevel::warning);
}

QCoro::Task<std::optional<QString>> FailClosedCredentialStore::read(const QString& key) {
    if (!m_inMemory) {
        try {
            co_return co_await m_platform->read(key);
        } catch (const CredentialStoreUnavailable& reason) {
            switchToMemory(reason);
        }
    }
    // Stands after the try block because C++ allows no co_await inside a catch handler. Secrets
    // are not copied over at the switch, so a key that was not written since then reads as
    // nullopt.
    co_return co_await m_memory.read(key);
}

QCoro::Task<void> FailClosedCredentialStore::write(const QString& key, const QString& secret) {
    if (!m_inMemory) {
        try {
            co_await m_platform->write(key, secret);
            co_return;
        } catch (const CredentialStoreUnavailable& reason) {
            switchToMemory(reason);
        }
    }
    // Reached in the same call that found no keychain, so the secret is still kept and the caller
    // sees a successful write.
    co_await m_memory.write(key, secret);
}

QCoro::Task<void> FailClosedCredentialStore::remove(const QString& key) {
    if (!m_inMemory) {
        try {
            co_await m_platform->remove(key);
            co_return;
        } catch (const CredentialStoreUnavailable& reason) {
            switchToMemory(reason);
        }
    }
    co_await m_memory.remove(key);
}

// ---- The process-wide store -----------------------------------------------------------------------------

namespace {
// Not owned: the installed store must outlive the ScopedCredentialStore that points here.
CredentialStore* installedStore = nullptr;
} // namespace

CredentialStore& credentialStore() {
    if (installedStore)
        return *installedStore;
    static FailClosedCredentialStore platform(
        std::make_unique<KeychainCredentialStore>(QStringLiteral("Velyn")));
    return platform;
}

ScopedCredentialStore::ScopedCredentialStore(CredentialStore& store)
    : m_previous(installedStore) {
    // The initializer has already saved the earlier pointer, so scopes can nest, provided that
    // they end in reverse order.
    installedStore = &store;
}

ScopedCredentialStore::~ScopedCredentialStore() {
    installedStore = m_previous;
}

} // namespace velyn
