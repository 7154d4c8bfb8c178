#pragma once

#include <string>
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
    class LookupScope {
      public:
        LookupScope();
        ~LookupScope();
        LookupScope(const LookupScope&) = delete;
        LookupScope& operator=(const LookupScope&) = delete;
    };

  private:
    FileUtils();
    struct Impl;
    Impl* m_impl;
};

}  // namespace engine
