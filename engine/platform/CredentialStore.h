#pragma once

#include <memory>
#include <optional>
#include <string>

namespace engine {

// Protected storage for secrets (passwords). Values never go to the stored settings, a file in the clear,
// or the log.
class CredentialStore {
  public:
    virtual ~CredentialStore();
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual bool write(const std::string& key, const std::string& value) = 0;
    virtual bool remove(const std::string& key) = 0;
    virtual const char* backendName() const = 0;

    // The Secret Service when the session provides one, otherwise the encrypted file store.
    static CredentialStore* getInstance();
    static void setInstance(std::unique_ptr<CredentialStore> store);
};

// Secrets in one file (mode 0600) encrypted with XSalsa20-Poly1305 (libsodium secretbox); the key lives in
// a separate file (mode 0600) in another directory.
class FileCredentialStore : public CredentialStore {
  public:
    FileCredentialStore(std::string dataPath, std::string keyPath);
    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    const char* backendName() const override { return "file"; }
    // <writable>/credentials.bin and $XDG_CONFIG_HOME/kelpoker/credentials.key (or ~/.config/...).
    static std::unique_ptr<FileCredentialStore> createDefault();

  private:
    struct Entries;
    bool load(Entries& out);
    bool save(const Entries& entries);
    bool loadKey(bool create, unsigned char* key);

    std::string m_dataPath;
    std::string m_keyPath;
};

// The desktop session's Secret Service through libsecret; null when no service answers.
std::unique_ptr<CredentialStore> createSecretServiceStore();

}  // namespace engine
