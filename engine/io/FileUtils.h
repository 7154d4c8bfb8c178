#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Resource lookup through ordered search paths under a resource root, and the writable directory.
class FileUtils {
  public:
    static FileUtils* getInstance();

    // Root that relative search paths are resolved against (default: the repository's resources/).
    void setResourceRoot(const std::string& root);
    const std::string& getResourceRoot() const;
    // Replaces the search paths; relative entries are taken under the resource root.
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const;
    void addSearchPath(const std::string& path, bool front = false);

    // First existing match in search order; absolute paths are kept. "" when nothing matches.
    std::string fullPathForFilename(const std::string& filename) const;
    bool isFileExist(const std::string& path) const;  // absolute, or looked up
    // fullPathForFilename when what it finds is a regular file, else "": both questions in one look at
    // each search path (sounds ask on every play, and each look is a system call).
    std::string fullPathOfFile(const std::string& filename) const;
    // Changes whenever the search paths or the resource root change, or a file is written, removed or
    // renamed through FileUtils: a caller that remembers where names were found (each look is a system
    // call) looks again when the revision it found them at has passed. Files changed by other means are
    // not seen until then.
    static uint64_t revision();
    // Moves the revision on, for a caller that saw files change by other means (a watcher of edits).
    void purgeCachedEntries();
    bool isDirectoryExist(const std::string& path) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // Whole file through the search paths; "" / empty when missing, unreadable or empty.
    std::string getStringFromFile(const std::string& filename) const;
    std::vector<unsigned char> getDataFromFile(const std::string& filename) const;

    // Ends with "/". A setting; the default is under the user's data directory.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);
    // Atomic write (temporary file, then rename); false on failure.
    bool writeStringToFile(const std::string& data, const std::string& fullPath) const;
    bool writeDataToFile(const std::vector<unsigned char>& data, const std::string& fullPath) const;
    bool removeFile(const std::string& fullPath) const;
    bool createDirectory(const std::string& fullPath) const;
    bool renameFile(const std::string& from, const std::string& to) const;

    // While one is alive on a thread, lookups on that thread remember the files they found (the layout
    // reader keeps one while it reads, as layouts name the same images again and again). Changing the
    // search paths or the resource root, or writing, removing or renaming through FileUtils forgets them.
    // Values worked out from files by name (where a name was found, a file's text), kept while revision()
    // stays the same: for callers that ask for the same few names over and over, where each look is a
    // system call. An empty value (nothing found) is not kept, so a file that appears later is seen.
    // One thread only.
    class Memo {
      public:
        template <typename Work>
        std::string get(const std::string& name, Work&& work) {
            if (m_at != revision()) {
                m_values.clear();
                m_at = revision();
            }
            auto it = m_values.find(name);
            if (it != m_values.end()) return it->second;
            std::string value = work(name);
            if (!value.empty()) m_values.emplace(name, value);
            return value;
        }

      private:
        std::unordered_map<std::string, std::string> m_values;
        uint64_t m_at = 0;
    };

    class LookupScope {
      public:
        LookupScope();
        ~LookupScope();
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;
        // Names this thread's scope answers: 0 when no scope is alive, otherwise a value that changes
        // whenever the remembered files are forgotten. While it stays the same, a name found once resolves
        // to the same full path, so callers may remember what they built from that path.
        static uint64_t generation();
    };

  private:
    // fullPathForFilename; `mode` gets the file type found, or 0 when the path was not looked at here.
    std::string lookUp(const std::string& filename, unsigned* mode) const;

    FileUtils();
    struct Impl;
    Impl* m_impl;
};

}  // namespace engine
