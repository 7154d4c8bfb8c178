#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

#include "engine/io/FileUtils.h"

// A fresh directory under the build tree, removed with its contents at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string tmpl = std::string(KEL_TEST_BINARY_DIR) + "/io_XXXXXX";
        char* p = mkdtemp(&tmpl[0]);
        m_path = p ? std::string(p) + "/" : std::string();
    }
    ~TempDir() {
        if (!m_path.empty()) std::system(("rm -rf '" + m_path + "'").c_str());
    }
    const std::string& path() const { return m_path; }
    // Writes a file (creating its folders) and returns its full path.
    std::string put(const std::string& rel, const std::string& content) const {
        std::string full = m_path + rel;
        engine::FileUtils::getInstance()->createDirectory(full.substr(0, full.find_last_of('/')));
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }

  private:
    std::string m_path;
};
