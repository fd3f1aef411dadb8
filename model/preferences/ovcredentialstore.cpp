// The platform's credential storage: the Secret Service through libsecret where the program was
// built with it. Without one the signing password stays in memory only.
#ifdef ORVANTA_HAVE_LIBSECRET
// GLib's headers come before Qt's, whose keyword macros clash with their member names.
#include <libsecret/secret.h>
#endif

#include "model/preferences/ovcredentialstore.h"

#ifdef ORVANTA_HAVE_LIBSECRET

namespace {

const SecretSchema* schema()
{
    static const SecretSchema s = {"org.orvanta.Orvanta8.Password",
                                   SECRET_SCHEMA_NONE,
                                   {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Each call is synchronous: the settings pages and start-up wait for the answer. A machine without
// a Secret Service answers with an error, and the caller keeps the secret in memory.
class SecretServiceStore : public ovCredentialStore {
public:
    bool write(const QString& account, const QString& secret) override
    {
        GError* error = nullptr;
        const QByteArray a = account.toUtf8(), s = secret.toUtf8();
        const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Orvanta 8 password",
                                                       s.constData(), nullptr, &error, "account", a.constData(),
                                                       nullptr);
        if (error)
            g_error_free(error);
        return ok && !error;
    }
    std::optional<QString> read(const QString& account) override
    {
        GError* error = nullptr;
        const QByteArray a = account.toUtf8();
        gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "account", a.constData(), nullptr);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        if (!secret)
            return std::nullopt;
        QString out = QString::fromUtf8(secret);
        secret_password_free(secret);
        return out;
    }
    bool remove(const QString& account) override
    {
        GError* error = nullptr;
        const QByteArray a = account.toUtf8();
        const gboolean ok = secret_password_clear_sync(schema(), nullptr, &error, "account", a.constData(), nullptr);
        if (error)
            g_error_free(error);
        return ok && !error;
    }
};

} // namespace

ovCredentialStore* ovCredentialStore::platform()
{
    static SecretServiceStore store;
    return &store;
}

#else

ovCredentialStore* ovCredentialStore::platform()
{
    return nullptr;
}

#endif
