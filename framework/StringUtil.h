#pragma once

#include <map>
#include <string>
#include <vector>

namespace kel {

// Byte-string helpers (UTF-8 texts are handled as bytes).
class StringUtil {
  public:
    static float stringToFloat(const std::string& s);
    static int stringToInt(const std::string& s);
    static std::string intToString(int n);
    // Trimming removes space, tab, line feed and carriage return; the string is changed in place.
    static std::string& ltrim(std::string& s);
    static std::string& rtrim(std::string& s);
    static std::string& trim(std::string& s);
    static bool startWidth(const char* s, const char* prefix);
    static bool contains(const std::vector<std::string>& list, const std::string& s);
    // Pieces between separators; an empty piece between two separators is kept, an empty rest is not.
    static std::vector<std::string> splitString(const std::string& s, const std::string& sep);
    // key=value pieces; pieces that do not split into exactly two parts at "=" are skipped.
    static std::map<std::string, std::string> stringToMap(const std::string& s, const std::string& sep);
};

// False when either is null, else bytewise equality.
bool equals(const char* a, const char* b);

}  // namespace kel
