#pragma once
// Form and query text ("a=1&b=%E4%BD%A0") and cookie headers, as the lobby's requests carry them.
#include <map>
#include <string>

namespace devserver {

struct HttpForm {
    // "%XX" escapes and "+" for a space; a broken escape stays as it is.
    static std::string decode(const std::string& s);
    // Adds the fields of the text; the first occurrence of a name wins.
    static void parse(const std::string& text, std::map<std::string, std::string>& out);
    // The value of one cookie of a "Cookie" header, empty when it is not there.
    static std::string cookie(const std::string& header, const std::string& name);
};

}  // namespace devserver
