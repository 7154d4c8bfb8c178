/*
 * Splits URL-encoded form text into a map of names and values, and picks one value out of a cookie
 * header. Form names and values are percent-decoded; cookie values come back raw.
 */
#include "HttpForm.h"

namespace devserver {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string HttpForm::decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out.push_back(' ');
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            // "%2F" gives 2 * 16 + 15 = 47, a slash; a malformed or cut-off escape falls through
            // and stays as literal text.
            out.push_back(static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Entries already in `out` are kept, so the text parsed first takes precedence.
void HttpForm::parse(const std::string& text, std::map<std::string, std::string>& out) {
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t amp = text.find('&', pos);
        if (amp == std::string::npos) amp = text.size();
        std::string pair = text.substr(pos, amp - pos);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Decoding must follow the splitting, or an encoded "%26" or "%3D" would act as a
            // separator.
            std::string k = decode(pair.substr(0, eq));
            std::string v = eq == std::string::npos ? std::string() : decode(pair.substr(eq + 1));
            out.emplace(k, v);  // the first occurrence of a name wins
        }
        pos = amp + 1;
    }
}

std::string HttpForm::cookie(const std::string& header, const std::string& name) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        std::string part = header.substr(pos, end - pos);
        size_t b = part.find_first_not_of(' ');
        if (b != std::string::npos) part = part.substr(b);
        // Matching from the start with the "=" keeps "sid" from matching "xsid=1" or "sid2=1".
        if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
        pos = end + 1;
    }
    // A missing cookie and an empty one look the same to the caller.
    return std::string();
}

}  // namespace devserver
