#pragma once

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velyn {

// A secret could not be read, written or removed (for instance the user refused access).
class CredentialStoreError : public std::runtime_error {
public:
    explicit CredentialStoreError(const QString& message);
};

// The platform has no store for secrets at all (no keychain, no secret service).
class CredentialStoreUnavailable : public CredentialStoreError {
public:
    using CredentialStoreError::CredentialStoreError;
};

// The platform's store for secrets: the session's tokens and the WebDAV password live here, never in the
// preferences file. Keys are short names of the program's own ("velyn_auth_user").
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // The secret under `key`, or nothing when none is kept.
    virtual QCoro::Task<std::optional<QString>> read(const QString& key) = 0;
    // Keeps `secret` under `key`, replacing any earlier one.
    virtual QCoro::Task<void> write(const QString& key, const QString& secret) = 0;
    // Forgets the secret under `key`; a missing one is no error.
    virtual QCoro::Task<void> remove(const QString& key) = 0;
};

// Secrets held in this process only; the tests' store, and where the platform has none.
class MemoryCredentialStore final : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& secret) override;
    QCoro::Task<void> remove(const QString& key) override;

    const QHash<QString, QString>& secrets() const { return m_secrets; }

private:
    QHash<QString, QString> m_secrets;
};

// The platform's keychain (the secret service on Linux). It never falls back to a plain-text file: without
// a keychain it fails with CredentialStoreUnavailable.
class KeychainCredentialStore final : public CredentialStore {
public:
    explicit KeychainCredentialStore(QString service);

    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& secret) override;
    QCoro::Task<void> remove(const QString& key) override;

private:
    QString m_service;
};

// Fails closed: uses the platform's store while there is one; once it turns out that there is none, the
// secrets of this run stay in memory (they are lost at exit, and never written in the clear), and that is
// logged once.
class FailClosedCredentialStore final : public CredentialStore {
public:
    explicit FailClosedCredentialStore(std::unique_ptr<CredentialStore> platform);

    QCoro::Task<std::optional<QString>> read(const QString& key) override;
    QCoro::Task<void> write(const QString& key, const QString& secret) override;
    QCoro::Task<void> remove(const QString& key) override;

    bool keepsSecretsInMemory() const { return m_inMemory; }

private:
    void switchToMemory(const CredentialStoreUnavailable& reason);

    std::unique_ptr<CredentialStore> m_platform;
    MemoryCredentialStore m_memory;
    bool m_inMemory = false;
};

// The process-wide store: the platform's keychain, failing closed, unless a test installed another one.
CredentialStore& credentialStore();

// Installs a store as the process-wide one for the lifetime of this object.
class ScopedCredentialStore {
public:
    explicit ScopedCredentialStore(CredentialStore& store);
    ~ScopedCredentialStore();
    ScopedCredentialStore(const ScopedCredentialStore&) = delete;
    ScopedCredentialStore& operator=(const ScopedCredentialStore&) = delete;

private:
    CredentialStore* m_previous;
};

} // namespace velyn
