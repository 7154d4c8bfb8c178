/*
 * Keeps secrets as a map of strings sealed in one file with libsodium's secretbox, and holds the
 * process-wide store that getInstance hands out. Every read, write or remove on the file store
 * opens the whole file into a temporary map, and a change seals the whole map again, so no map is
 * kept between calls. loadKey fetches the key from its own file and makes a new one only on the
 * way to a save. The key file and the data file are replaced through the same writer.
 */
#include "engine/platform/CredentialStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {
// The function-local static is built on first use, so the slot exists even for a caller that runs
// during static initialisation.
std::unique_ptr<CredentialStore>& slot() {
    static std::unique_ptr<CredentialStore> store;
    return store;
}

bool readAll(const std::string& path, std::vector<unsigned char>& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char buf[4096];
    ssize_t n;
    out.clear();
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    close(fd);
    // The loop stops on end of file (0) and on an error (-1) alike; n tells them apart. After a
    // failure out may hold part of the file.
    return n == 0;
}

// Writes with mode 0600 to a temporary name, syncs, then renames over the target.
bool writePrivate(const std::string& path, const unsigned char* data, size_t size) {
    std::string tmp = path + ".tmp";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open applies only when the file is created, so a temporary file left from
    // an earlier run would keep its old permissions without this call.
    fchmod(fd, 0600);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        // A write may take fewer bytes than it was offered; the next round continues from done.
        done += size_t(n);
    }
    // The bytes must be on disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    bool ok = fsync(fd) == 0;
    close(fd);
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Makes each prefix in turn: "/a/b" gives "/a", then "/a/b". Results are ignored because an
// existing directory also makes mkdir fail; a directory that is really missing shows up when the
// file in it cannot be opened.
void mkdirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i)
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0700);
}

std::string dirOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Lowest byte first whatever the host order: 258 becomes 2, 1, 0, 0.
void putU32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Moves pos past the number only on success; with fewer than four bytes left, pos and v stay as
// they were.
bool getU32(const std::vector<unsigned char>& in, size_t& pos, uint32_t& v) {
    if (pos + 4 > in.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(in[pos + i]) << (8 * i);
    pos += 4;
    return true;
}
}  // namespace

CredentialStore::~CredentialStore() = default;

CredentialStore* CredentialStore::getInstance() {
    auto& s = slot();
    // The backend is chosen once. A store installed earlier through setInstance prevents the
    // choice, and installing null makes the next call choose again.
    if (!s) {
        s = createSecretServiceStore();
        if (!s) s = FileCredentialStore::createDefault();
    }
    return s.get();
}

// The previous store is destroyed here, so pointers obtained from getInstance before this call
// must not be used afterwards.
void CredentialStore::setInstance(std::unique_ptr<CredentialStore> store) {
    slot() = std::move(store);
}

struct FileCredentialStore::Entries {
    std::map<std::string, std::string> values;
};

FileCredentialStore::FileCredentialStore(std::string dataPath, std::string keyPath)
    : m_dataPath(std::move(dataPath)), m_keyPath(std::move(keyPath)) {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure.
    if (sodium_init() < 0) log("credential store: libsodium failed to initialise");
}

std::unique_ptr<FileCredentialStore> FileCredentialStore::createDefault() {
    std::string config;
    if (const char* x = getenv("XDG_CONFIG_HOME"); x && *x) {
        config = x;
    } else if (const char* h = getenv("HOME"); h && *h) {
        config = std::string(h) + "/.config";
    } else {
        config = "/tmp";
    }
    return std::unique_ptr<FileCredentialStore>(
        new FileCredentialStore(FileUtils::getInstance()->getWritablePath() + "credentials.bin",
                                config + "/kelpoker/credentials.key"));
}

// With create false a missing key is an error, because a fresh key could not open existing data. A
// key file of the wrong length counts as missing.
bool FileCredentialStore::loadKey(bool create, unsigned char* key) {
    std::vector<unsigned char> bytes;
    if (readAll(m_keyPath, bytes) && bytes.size() == crypto_secretbox_KEYBYTES) {
        memcpy(key, bytes.data(), crypto_secretbox_KEYBYTES);
        sodium_memzero(bytes.data(), bytes.size());
        return true;
    }
    if (!create) return false;
    crypto_secretbox_keygen(key);
    mkdirs(dirOf(m_keyPath));
    if (!writePrivate(m_keyPath, key, crypto_secretbox_KEYBYTES)) {
        log("credential store: cannot write its key file");
        return false;
    }
    return true;
}

bool FileCredentialStore::load(Entries& out) {
    out.values.clear();
    std::vector<unsigned char> box;
    if (!readAll(m_dataPath, box)) return true;  // no file yet: no secrets
    unsigned char key[crypto_secretbox_KEYBYTES];
    // The file is nonce, tag, then ciphertext. The length check also keeps the subtraction that
    // sizes plain from wrapping below zero.
    if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES || !loadKey(false, key)) {
        log("credential store: stored secrets cannot be opened");
        return false;
    }
    std::vector<unsigned char> plain(box.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    bool ok = crypto_secretbox_open_easy(plain.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                         box.size() - crypto_secretbox_NONCEBYTES, box.data(), key) == 0;
    sodium_memzero(key, sizeof key);
    if (!ok) {
        log("credential store: stored secrets failed verification");
        return false;
    }
    size_t pos = 0;
    uint32_t count = 0;
    // The plain text is a count, then for each entry key length, key, value length and value. One
    // entry "a" = "xy" takes 4 + 4 + 1 + 4 + 2 = 15 bytes. Each length is checked against the
    // remaining bytes before it is used.
    if (!getU32(plain, pos, count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t klen, vlen;
        if (!getU32(plain, pos, klen) || pos + klen > plain.size()) return false;
        std::string k(plain.begin() + long(pos), plain.begin() + long(pos + klen));
        pos += klen;
        if (!getU32(plain, pos, vlen) || pos + vlen > plain.size()) return false;
        std::string v(plain.begin() + long(pos), plain.begin() + long(pos + vlen));
        pos += vlen;
        out.values[k] = v;
    }
    sodium_memzero(plain.data(), plain.size());
    return true;
}

bool FileCredentialStore::save(const Entries& entries) {
    unsigned char key[crypto_secretbox_KEYBYTES];
    // The key must be stored before anything is sealed with it, otherwise the data could not be
    // opened again.
    if (!loadKey(true, key)) return false;
    std::vector<unsigned char> plain;
    putU32(plain, uint32_t(entries.values.size()));
    for (const auto& kv : entries.values) {
        putU32(plain, uint32_t(kv.first.size()));
        plain.insert(plain.end(), kv.first.begin(), kv.first.end());
        putU32(plain, uint32_t(kv.second.size()));
        plain.insert(plain.end(), kv.second.begin(), kv.second.end());
    }
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    // The key is reused between saves, so each save needs a new nonce. It is not secret and goes
    // in front of the ciphertext for load to find.
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), box.data(),
                          key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(plain.data(), plain.size());
    mkdirs(dirOf(m_dataPath));
    return writePrivate(m_dataPath, box.data(), box.size());
}

std::optional<std::string> FileCredentialStore::read(const std::string& key) {
    Entries e;
    if (!load(e)) return std::nullopt;
    auto it = e.values.find(key);
    if (it == e.values.end()) return std::nullopt;
    return it->second;
}

bool FileCredentialStore::write(const std::string& key, const std::string& value) {
    Entries e;
    if (!load(e)) e.values.clear();  // unreadable secrets are replaced rather than kept forever
    e.values[key] = value;
    return save(e);
}

bool FileCredentialStore::remove(const std::string& key) {
    Entries e;
    if (!load(e)) return false;
    // Removing a key that is absent succeeds without rewriting the file.
    if (!e.values.erase(key)) return true;
    return save(e);
}

}  // namespace engine
