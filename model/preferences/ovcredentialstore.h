// The platform's secure credential storage as the preferences store sees it: one secret per
// account name. Secrets never go through the settings store.
#pragma once

#include <QString>

#include <optional>

class ovCredentialStore {
public:
    virtual ~ovCredentialStore() = default;
    // True when the secret is now kept by the credential storage.
    virtual bool write(const QString& account, const QString& secret) = 0;
    // The secret, or nothing when the account has none or the storage cannot be reached.
    virtual std::optional<QString> read(const QString& account) = 0;
    virtual bool remove(const QString& account) = 0;

    // The storage of this platform, or null when the program was built without one.
    static ovCredentialStore* platform();
};
