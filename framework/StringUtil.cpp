/*
 * Converts, trims, searches and splits byte strings. The helpers build on each other: trim chains
 * the two one-sided trims, and stringToMap runs splitString twice, first for the pairs and then at
 * "=". None of them reports a parse failure; text without a leading number converts to 0.
 */
#include "framework/StringUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel {

namespace {
const char* const kBlanks = " \t\n\r";
}

float StringUtil::stringToFloat(const std::string& s) {
    return float(std::strtod(s.c_str(), nullptr));
}

int StringUtil::stringToInt(const std::string& s) {
    return std::atoi(s.c_str());
}

std::string StringUtil::intToString(int n) {
    // The longest int, -2147483648, takes 11 characters plus the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    return buf;
}

std::string& StringUtil::ltrim(std::string& s) {
    // For an all-blank string the search gives npos, and erasing npos characters empties it.
    s.erase(0, s.find_first_not_of(kBlanks));
    return s;
}

std::string& StringUtil::rtrim(std::string& s) {
    auto last = s.find_last_not_of(kBlanks);
    s.erase(last == std::string::npos ? 0 : last + 1);
    return s;
}

std::string& StringUtil::trim(std::string& s) {
    return rtrim(ltrim(s));
}

bool StringUtil::startWidth(const char* s, const char* prefix) {
    if (!s || !prefix) return false;
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool StringUtil::contains(const std::vector<std::string>& list, const std::string& s) {
    for (const auto& e : list)
        if (e == s) return true;
    return false;
}

std::vector<std::string> StringUtil::splitString(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    if (sep.empty()) {  // never used with an empty separator; treat the whole text as one piece
        if (!s.empty()) out.push_back(s);
        return out;
    }
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(sep, pos);
        if (hit == std::string::npos) break;
        out.push_back(s.substr(pos, hit - pos));
        pos = hit + sep.size();
    }
    // "a,,b," gives "a", "" and "b": nothing is left after the last comma.
    if (pos < s.size()) out.push_back(s.substr(pos));
    return out;
}

std::map<std::string, std::string> StringUtil::stringToMap(const std::string& s, const std::string& sep) {
    std::map<std::string, std::string> out;
    // A copy, since trim changes its argument.
    for (auto piece : splitString(s, sep)) {
        trim(piece);
        auto kv = splitString(piece, "=");
        // "a=1" is stored; "a=" yields one part and "a=1=2" three, so both are skipped. A repeated
        // key keeps its last value.
        if (kv.size() == 2) out[kv[0]] = kv[1];
    }
    return out;
}

bool equals(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

}  // namespace kel
