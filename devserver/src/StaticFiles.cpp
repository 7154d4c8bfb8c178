/*
 * Maps a URL path to a file below one root folder and loads it whole into memory with its content
 * type. The name is checked as text first, then the resolved path is checked against the resolved
 * root, so links are judged by where they lead. The object holds just the root, and each read goes
 * back to the disk.
 */
#include "StaticFiles.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace devserver {
namespace {

constexpr size_t kMaxFile = 4 * 1024 * 1024;

// Resolves links and relative parts to an absolute path; empty means it could not be resolved, for
// example because nothing exists there.
std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    if (!realpath(path.c_str(), buf)) return std::string();
    return buf;
}

// Matches the ending case-sensitively, so "a.PNG" falls through to the generic binary type.
const char* typeOf(const std::string& path) {
    auto ends = [&](const char* ext) {
        std::string e(ext);
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
    };
    if (ends(".png")) return "image/png";
    if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
    if (ends(".html")) return "text/html; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".json")) return "application/json; charset=utf-8";
    return "application/octet-stream";
}

}  // namespace

StaticFiles::StaticFiles(std::string root) : root_(std::move(root)) {}

bool StaticFiles::handles(const std::string& urlPath) {
    return urlPath.rfind("/static/", 0) == 0 || urlPath == "/invite";
}

StaticFiles::Result StaticFiles::read(const std::string& urlPath, std::string& body,
                                      std::string& contentType) const {
    std::string rel;
    if (urlPath == "/invite") {
        rel = "invite.html";
    } else if (urlPath.rfind("/static/", 0) == 0) {
        // 8 is the length of "/static/": "/static/css/a.css" leaves "css/a.css".
        rel = urlPath.substr(8);
    } else {
        return kNotFound;
    }
    if (rel.empty() || rel.size() > 200) return kRefused;
    // Plain names only: letters, digits, "-", "_", "." and "/" between segments, no segment starting with
    // ".".
    size_t segStart = 0;
    // Runs one step past the end so that the last segment is checked too. "a//b" and "css/" fail
    // on an empty segment, "css/.x" on its leading dot, which also rules out "..".
    for (size_t i = 0; i <= rel.size(); ++i) {
        if (i == rel.size() || rel[i] == '/') {
            if (i == segStart || rel[segStart] == '.') return kRefused;
            segStart = i + 1;
            continue;
        }
        char c = rel[i];
        bool okChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
        if (!okChar) return kRefused;
    }
    std::string base = canonical(root_);
    if (base.empty()) return kNotFound;
    std::string file = canonical(base + "/" + rel);
    // A link inside the folder may not lead out of it.
    if (file.empty()) return kNotFound;
    // The added slash keeps a sibling out: with root "/srv/web", "/srv/web2/a" does not match.
    if (file.compare(0, base.size() + 1, base + "/") != 0) return kRefused;
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return kNotFound;
    if (static_cast<size_t>(st.st_size) > kMaxFile) return kRefused;
    std::ifstream in(file, std::ios::binary);
    if (!in) return kNotFound;
    std::ostringstream buf;
    buf << in.rdbuf();
    // The outputs are written on success only; every earlier return leaves them untouched.
    body = buf.str();
    contentType = typeOf(file);
    return kFound;
}

}  // namespace devserver
