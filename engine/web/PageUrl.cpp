/*
 * Builds an absolute address by plain string work, trying the forms of a reference in turn: own
 * scheme, empty, fragment, host, rooted path, query and last a relative path. The order matters,
 * since "//host" would also pass the test for a rooted path. Rooted and relative paths go through
 * foldDots; nothing is percent-decoded.
 */
#include "engine/web/PageUrl.h"

#include <cctype>
#include <vector>

namespace engine {
namespace web {

namespace {

// The colon must come before any character a scheme can't hold, so "mailto:x" has a scheme while
// "a/b:c" stops at the slash and stays relative.
bool hasScheme(const std::string& s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return false;
}

// Folds "." and ".." in a path starting with "/"; the query and fragment are kept as they are.
std::string foldDots(const std::string& pathAndRest) {
    size_t end = pathAndRest.find_first_of("?#");
    std::string path = pathAndRest.substr(0, end);
    std::string rest = end == std::string::npos ? std::string() : pathAndRest.substr(end);
    std::vector<std::string> out;
    size_t pos = 1;
    // True when the last segment was empty or a dot segment, so that the result ends in a slash:
    // "/a/b/.." folds to "/a/".
    bool trailing = false;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string seg = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        bool last = slash == std::string::npos;
        trailing = false;
        if (seg == "..") {
            // A ".." with nothing left to remove is dropped, so "/../x" gives "/x".
            if (!out.empty()) out.pop_back();
            trailing = true;
        } else if (seg == ".") {
            trailing = true;
        } else if (!last || !seg.empty()) {
            // Empty segments inside the path are kept, so "/a//b" stays as it is.
            out.push_back(seg);
        } else {
            trailing = true;
        }
        if (last) break;
        pos = slash + 1;
    }
    std::string folded;
    for (const std::string& seg : out)
        folded += "/" + seg;
    if (folded.empty() || trailing) folded += "/";
    return folded + rest;
}

}  // namespace

bool isHttpUrl(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

std::string resolveUrl(const std::string& base, const std::string& reference) {
    size_t b = reference.find_first_not_of(" \t\r\n");
    size_t e = reference.find_last_not_of(" \t\r\n");
    std::string ref = b == std::string::npos ? std::string() : reference.substr(b, e - b + 1);
    if (hasScheme(ref)) return ref;
    std::string page = base.substr(0, base.find('#'));
    if (ref.empty()) return page;
    if (ref[0] == '#') return page + ref;
    size_t colon = page.find(':');
    if (colon == std::string::npos) return ref;
    std::string scheme = page.substr(0, colon + 1);
    if (ref.rfind("//", 0) == 0) return scheme + ref;
    // Authority: "//host[:port]" after the scheme, when there is one.
    std::string authority;
    size_t pathStart = colon + 1;
    if (page.compare(pathStart, 2, "//") == 0) {
        size_t end = page.find_first_of("/?", pathStart + 2);
        if (end == std::string::npos) end = page.size();
        authority = page.substr(pathStart, end - pathStart);
        pathStart = end;
    }
    std::string pathAndQuery = page.substr(pathStart);
    // The query goes first, or a slash inside it would be taken for the end of the directory
    // below.
    std::string path = pathAndQuery.substr(0, pathAndQuery.find('?'));
    if (path.empty()) path = "/";
    std::string prefix = scheme + authority;
    if (ref[0] == '/') return prefix + foldDots(ref);
    if (ref[0] == '?') return prefix + path + ref;
    // Page path "/a/b.html" with "../c.png" gives "/a/../c.png", which folds to "/c.png".
    std::string dir = path.substr(0, path.rfind('/') + 1);
    return prefix + foldDots(dir + ref);
}

}  // namespace web
}  // namespace engine
