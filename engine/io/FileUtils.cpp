/*
 * Resolves resource names to paths by trying ordered roots, reads files whole, and creates,
 * replaces, renames or removes files. A relative name is normalised, joined to each root from
 * Impl::roots() and tested with stat; the first hit wins and may be remembered by the thread's
 * LookupScope. Calls that change the roots or the files go through forgetLookups(), which moves
 * the shared revision and empties the calling thread's map. The path settings live in one Impl
 * behind a mutex, while the remembered names are thread-local and take no lock.
 */
#include "engine/io/FileUtils.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/base/Log.h"

#ifndef KEL_RESOURCE_DIR
// Fallback when the build defines no directory. Being relative, it resolves against the process's
// working directory.
#define KEL_RESOURCE_DIR "resources"
#endif

namespace engine {

namespace {

// An empty string stays empty: adding a slash would turn "no path" into the filesystem root.
std::string withSlash(std::string p) {
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

// Lexically normalises a relative name: drops "." and empty components and folds "x/..". Returns false
// when a ".." would climb above the start, so a lookup can never leave its search-path root.
bool normaliseRelative(const std::string& name, std::string& out) {
    std::vector<std::string> parts;
    size_t i = 0;
    // The bound is <= so that the pass with i == size ends normally: it yields an empty component,
    // which is dropped. For example "a//./b/../c" leaves the parts a and c, giving "a/c", while
    // "a/../../b" fails at the second ".." because no parts remain.
    while (i <= name.size()) {
        size_t j = name.find('/', i);
        if (j == std::string::npos) j = name.size();
        std::string part = name.substr(i, j - i);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    out.clear();
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += '/';
        out += parts[k];
    }
    return true;
}

// Uses stat, so a symbolic link counts as what it points to. An empty path or any stat error reads
// as false.
bool statIs(const std::string& path, mode_t type) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == type;
}

bool readWhole(const std::string& path, std::string& out) {
    out.clear();
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The type is checked on the open descriptor, so the check and the reads concern the same file
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The size is only a hint for the allocation; the loop reads until read() returns 0, so a file
    // that grows or reports size 0 is still read to its end.
    if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            // Drops what was read so far, so a caller that ignores the result sees an empty string
            // and not a truncated file.
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".", so the result can always be opened
// as a directory.
std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes a finished rename durable, since the new name is stored in the directory and not in the
// file. Best effort: failures are not reported, as the rename has already happened.
void fsyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Creates each missing level in turn: "/a/b" tries "/a", then "/a/b". Levels made before a failure
// are left in place.
bool mkdirs(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    size_t i = 0;
    if (path[0] == '/') {
        cur = "/";
        i = 1;
    }
    while (i <= path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (!part.empty()) {
            cur += part;
            if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
            // EEXIST is also what mkdir gives when a plain file has the name, so the type has to
            // be checked before going deeper.
            if (!statIs(cur, S_IFDIR)) return false;
            cur += '/';
        }
        i = j + 1;
    }
    return statIs(path, S_IFDIR);
}

// Tries XDG_DATA_HOME, HOME, the password database and last a per-user directory under /tmp.
// Values that are not absolute are skipped, so the result doesn't depend on the working directory.
std::string defaultWritablePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return withSlash(xdg) + "kelpoker/";
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    if (h.empty()) {
        struct passwd* pw = ::getpwuid(::getuid());
        if (pw && pw->pw_dir && pw->pw_dir[0] == '/') h = pw->pw_dir;
    }
    if (h.empty()) return "/tmp/kelpoker-" + std::to_string(::getuid()) + "/";
    return withSlash(h) + ".local/share/kelpoker/";
}

// Files found on this thread while a LookupScope is alive: name as asked -> full path.
thread_local int t_lookupScopes = 0;
// Null when no scope is alive on this thread; lookUp() and generation() use that as their test.
thread_local std::unordered_map<std::string, std::string>* t_lookups = nullptr;
// Changes each time this thread's remembered files start afresh; unique across threads.
thread_local uint64_t t_lookupGeneration = 0;
// Starts at 1 because LookupScope::generation() returns 0 for "no scope".
std::atomic<uint64_t> g_nextLookupGeneration{1};

void newLookupGeneration() {
    t_lookupGeneration = g_nextLookupGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Changes whenever a name may resolve differently through FileUtils (see FileUtils::revision).
std::atomic<uint64_t> g_revision{1};

// The revision moves for every thread, with or without a scope; the map and its generation belong
// to the calling thread alone.
void forgetLookups() {
    g_revision.fetch_add(1, std::memory_order_relaxed);
    if (t_lookups) {
        t_lookups->clear();
        newLookupGeneration();
    }
}

}  // namespace

// Nested scopes share the outermost one's map, so only the step from 0 to 1 creates it. The
// counter is per thread, so a scope must be destroyed on the thread that made it.
FileUtils::LookupScope::LookupScope() {
    if (t_lookupScopes++ == 0) {
        t_lookups = new std::unordered_map<std::string, std::string>();
        newLookupGeneration();
    }
}

FileUtils::LookupScope::~LookupScope() {
    if (--t_lookupScopes == 0) {
        delete t_lookups;
        t_lookups = nullptr;
    }
}

uint64_t FileUtils::revision() {
    return g_revision.load(std::memory_order_relaxed);
}

uint64_t FileUtils::LookupScope::generation() {
    return t_lookups ? t_lookupGeneration : 0;
}

struct FileUtils::Impl {
    mutable std::mutex mutex;
    std::string resourceRoot = withSlash(KEL_RESOURCE_DIR);
    std::vector<std::string> searchPaths;
    std::string writablePath;  // "" = the default, resolved on first use
    bool writableReady = false;

    // Absolute roots in search order; the resource root itself when no search path is set.
    std::vector<std::string> roots() const {
        // Returns a copy built under the lock, so the caller's stat calls run without holding it.
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        if (searchPaths.empty()) out.push_back(resourceRoot);
        // With root "res/" and search paths "hd" and "/opt/x" this gives "res/hd/" and "/opt/x/".
        // An empty entry gives the resource root itself.
        for (const auto& p : searchPaths)
            out.push_back(withSlash(p[0] == '/' ? p : resourceRoot + p));
        return out;
    }

    bool writeAtomic(const char* data, size_t size, const std::string& fullPath) const;
};

FileUtils* FileUtils::getInstance() {
    // Allocated once and not deleted, so it stays usable while other static objects are destroyed
    // at exit.
    static FileUtils* instance = new FileUtils();
    return instance;
}

FileUtils::FileUtils() : m_impl(new Impl) {}

void FileUtils::setResourceRoot(const std::string& root) {
    forgetLookups();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // An empty root brings back the built-in default.
    m_impl->resourceRoot = withSlash(root.empty() ? std::string(KEL_RESOURCE_DIR) : root);
}

const std::string& FileUtils::getResourceRoot() const {
    return m_impl->resourceRoot;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    forgetLookups();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->searchPaths.clear();
    for (const auto& p : paths) {
        std::string norm;
        // An empty entry is kept on purpose: it places the resource root at this position in the
        // search order.
        if (p.empty()) {
            m_impl->searchPaths.push_back("");
        } else if (p[0] == '/') {
            m_impl->searchPaths.push_back(p);
        } else if (normaliseRelative(p, norm)) {
            // Stored in normalised form, so "a/../hd" becomes "hd". An entry such as "../x" is
            // logged and dropped, and the others still apply.
            m_impl->searchPaths.push_back(norm);
        } else {
            log("FileUtils: search path %s leaves the resource root, ignored", p.c_str());
        }
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return m_impl->searchPaths;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    // Works on a copy because setSearchPaths() clears the member before it reads its argument.
    std::vector<std::string> paths = m_impl->searchPaths;
    if (front)
        paths.insert(paths.begin(), path);
    else
        paths.push_back(path);
    setSearchPaths(paths);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    return lookUp(filename, nullptr);
}

std::string FileUtils::lookUp(const std::string& filename, unsigned* mode) const {
    if (mode) *mode = 0;
    if (filename.empty()) return "";
    // Returned without touching the disk, so a non-empty result doesn't prove that an absolute
    // path exists; `mode` stays 0 to say so.
    if (isAbsolutePath(filename)) return filename;
    // A name found earlier in the scope is taken as it was found (only relative names that passed the
    // check below are recorded), before the name is taken apart again.
    if (t_lookups) {
        auto it = t_lookups->find(filename);
        if (it != t_lookups->end()) return it->second;
    }
    std::string rel;
    // An empty result, as from "." or "a/..", names the root itself and is refused as well.
    if (!normaliseRelative(filename, rel) || rel.empty()) {
        log("FileUtils: refused path %s (leaves the search paths)", filename.c_str());
        return "";
    }
    for (const auto& root : m_impl->roots()) {
        std::string candidate = root + rel;
        struct stat st;
        // Anything that exists ends the search, whatever its type: a directory in an earlier root
        // hides a file of the same name in a later one.
        if (::stat(candidate.c_str(), &st) == 0) {
            if (mode) *mode = unsigned(st.st_mode & S_IFMT);
            // Keyed by the name as asked, so "a//b" and "a/b" get separate entries. Misses are not
            // recorded, so a file that appears later in the scope can be found.
            if (t_lookups) t_lookups->emplace(filename, candidate);
            return candidate;
        }
    }
    return "";
}

std::string FileUtils::fullPathOfFile(const std::string& filename) const {
    unsigned mode = 0;
    std::string full = lookUp(filename, &mode);
    if (full.empty()) return full;
    if (mode == 0) return statIs(full, S_IFREG) ? full : std::string();  // absolute, or from the scope
    return mode == S_IFREG ? full : std::string();
}

bool FileUtils::isFileExist(const std::string& path) const {
    if (isAbsolutePath(path)) return statIs(path, S_IFREG);
    // A failed lookup gives "", for which statIs() returns false.
    return statIs(fullPathForFilename(path), S_IFREG);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    if (isAbsolutePath(path)) return statIs(path, S_IFDIR);
    return statIs(fullPathForFilename(path), S_IFDIR);
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    std::string out;
    readWhole(fullPathForFilename(filename), out);
    return out;
}

std::vector<unsigned char> FileUtils::getDataFromFile(const std::string& filename) const {
    std::string s;
    readWhole(fullPathForFilename(filename), s);
    return std::vector<unsigned char>(s.begin(), s.end());
}

std::string FileUtils::getWritablePath() const {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->writablePath.empty()) m_impl->writablePath = defaultWritablePath();
    // The directory is created on first use. If that fails the path is still returned, and the
    // next call tries again because the flag stays false.
    if (!m_impl->writableReady) {
        m_impl->writableReady = mkdirs(m_impl->writablePath);
        if (!m_impl->writableReady)
            log("FileUtils: can't create writable directory %s", m_impl->writablePath.c_str());
    }
    return m_impl->writablePath;
}

void FileUtils::setWritablePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->writablePath = path.empty() ? std::string() : withSlash(path);
    // Makes the next getWritablePath() create the directory for the new path.
    m_impl->writableReady = false;
}

// Writes to a temporary file next to the target, syncs it, then renames it over the target and syncs
// the directory: a reader (or a crash) sees either the old file or the whole new one.
bool FileUtils::Impl::writeAtomic(const char* data, size_t size, const std::string& fullPath) const {
    if (fullPath.empty() || fullPath[0] != '/' || fullPath.back() == '/') {
        log("FileUtils: can't write %s (not an absolute file path)", fullPath.c_str());
        return false;
    }
    std::string tmpl = fullPath + ".tmpXXXXXX";
    // mkostemp replaces the six X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        log("FileUtils: can't write %s: %s", fullPath.c_str(), std::strerror(errno));
        return false;
    }
    std::string tmp(buf.data());
    bool ok = true;
    size_t done = 0;
    // write() may take fewer bytes than offered: if 4 of 10 are accepted, the next call offers the
    // other 6 from offset 4. With size 0 the loop is skipped and an empty file results.
    while (ok && done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // mkostemp creates the file readable by its owner only, hence the chmod. The sync must come
    // before the rename, or a crash could leave the final name on incomplete data.
    if (ok) ok = ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    // Closed whether or not the writes worked; close can report a late write error, which must
    // stop the rename.
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), fullPath.c_str()) == 0;
    if (!ok) {
        log("FileUtils: can't write %s: %s", fullPath.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    fsyncDirectory(parentOf(fullPath));
    return true;
}

void FileUtils::purgeCachedEntries() {
    forgetLookups();
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& fullPath) const {
    forgetLookups();
    return m_impl->writeAtomic(data.data(), data.size(), fullPath);
}

bool FileUtils::writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const {
    forgetLookups();
    return m_impl->writeAtomic(reinterpret_cast<const char*>(data.data()), data.size(), fullPath);
}

bool FileUtils::removeFile(const std::string& fullPath) const {
    forgetLookups();
    // Directories are refused, and so are links to directories, as statIs() follows links. A
    // missing file makes unlink fail and gives false.
    if (fullPath.empty() || statIs(fullPath, S_IFDIR)) return false;
    return ::unlink(fullPath.c_str()) == 0;
}

bool FileUtils::createDirectory(const std::string& fullPath) const {
    forgetLookups();
    // Parents are created as needed, and a directory that already exists counts as success.
    return mkdirs(fullPath);
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) const {
    forgetLookups();
    if (from.empty() || to.empty()) return false;
    // An existing file at `to` is replaced in one step.
    if (::rename(from.c_str(), to.c_str()) != 0) {
        log("FileUtils: can't rename %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
        return false;
    }
    fsyncDirectory(parentOf(to));
    return true;
}

}  // namespace engine
