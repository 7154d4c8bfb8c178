// The Secret Service backend: kept in its own file so glib/libsecret headers stay here.
#include <libsecret/secret.h>

#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/platform/CredentialStore.h"

namespace engine {

namespace {
// Items are told apart by the single string attribute "key"; the entry with a null name ends the
// attribute list. The static keeps the returned pointer valid for the whole run.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "org.kelpoker.Credential",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

class SecretServiceStore : public CredentialStore {
  public:
    std::optional<std::string> read(const std::string& key) override {
        GError* error = nullptr;
        // The last null ends the attribute pairs. A null result without an error means that no
        // such item is stored.
        gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
        if (error) {
            log("credential store: lookup failed: %s", error->message);
            g_error_free(error);
            return std::nullopt;
        }
        if (!value) return std::nullopt;
        // The secret is copied out first, because the library's buffer has to be given back
        // through its own free function.
        std::string out(value);
        secret_password_free(value);
        return out;
    }
    bool write(const std::string& key, const std::string& value) override {
        GError* error = nullptr;
        // An item with the same attribute is updated, so writing a key twice leaves one value.
        gboolean ok =
            secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, ("kelpoker " + key).c_str(),
                                       value.c_str(), nullptr, &error, "key", key.c_str(), nullptr);
        if (error) {
            log("credential store: store failed: %s", error->message);
            g_error_free(error);
            return false;
        }
        return ok;
    }
    bool remove(const std::string& key) override {
        GError* error = nullptr;
        // The call's own result is false when nothing matched, so success is judged by the error
        // alone and removing an absent key succeeds.
        secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
        if (error) {
            g_error_free(error);
            return false;
        }
        return true;
    }
    const char* backendName() const override { return "secret-service"; }
};
}  // namespace

std::unique_ptr<CredentialStore> createSecretServiceStore() {
    // Without a session bus there is no Secret Service; asking would only time out.
    const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
    // An empty bus address counts as none, while the opt-out variable works by its mere presence,
    // even when empty.
    if (!bus || !*bus || getenv("KEL_NO_SECRET_SERVICE")) return nullptr;
    GError* error = nullptr;
    // Only the error matters here: a lookup that finds nothing still shows that the service
    // answers.
    gchar* probe = secret_password_lookup_sync(schema(), nullptr, &error, "key", "__probe", nullptr);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    if (probe) secret_password_free(probe);
    return std::unique_ptr<CredentialStore>(new SecretServiceStore());
}

}  // namespace engine
