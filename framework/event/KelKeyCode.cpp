/*
 * Maps key names to numeric codes and back. One table, built on first use, serves both directions:
 * getKeyCode goes through a hash index over the names, getKeyName scans the table itself. The
 * index and the entries do not copy the names; they point at string literals or at a static list
 * of letter names, so that storage must stay in place once the table exists. Where entries share a
 * code, table order decides which name comes back.
 */
#include "framework/event/KelKeyCode.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kel {

namespace {

// Names in table order; the code of an entry is written out where the numbering jumps.
struct KeyEntry {
    const char* name;
    int code;
};

// Must run only once, which the static in keyTable ensures: the letter list is static too, so a
// second run would append to it and could move the strings that the first table points at.
std::vector<KeyEntry> buildKeyTable() {
    // The codes have gaps and one repeat: 13, 15 and 17 have no entry, and "KEY_ESCAPE" and
    // "KEY_BACK" share 6.
    std::vector<KeyEntry> t = {
        {"KEY_PAUSE", 1},        {"KEY_SCROLL_LOCK", 2}, {"KEY_PRINT", 3},        {"KEY_SYSREQ", 4},
        {"KEY_BREAK", 5},        {"KEY_ESCAPE", 6},      {"KEY_BACK", 6},         {"KEY_BACKSPACE", 7},
        {"KEY_TAB", 8},          {"KEY_BACK_TAB", 9},    {"KEY_RETURN", 10},      {"KEY_CAPS_LOCK", 11},
        {"KEY_SHIFT", 12},       {"KEY_CTRL", 14},       {"KEY_ALT", 16},         {"KEY_MENU", 18},
        {"KEY_HYPER", 19},       {"KEY_INSERT", 20},     {"KEY_HOME", 21},        {"KEY_PG_UP", 22},
        {"KEY_DELETE", 23},      {"KEY_END", 24},        {"KEY_PG_DOWN", 25},     {"KEY_LEFT_ARROW", 26},
        {"KEY_RIGHT_ARROW", 27}, {"KEY_UP_ARROW", 28},   {"KEY_DOWN_ARROW", 29},  {"KEY_NUM_LOCK", 30},
        {"KEY_KP_PLUS", 31},     {"KEY_KP_MINUS", 32},   {"KEY_KP_MULTIPLY", 33}, {"KEY_KP_DIVIDE", 34},
        {"KEY_KP_ENTER", 35},    {"KEY_KP_HOME", 36},    {"KEY_KP_UP", 37},       {"KEY_KP_PG_UP", 38},
        {"KEY_KP_LEFT", 39},     {"KEY_KP_FIVE", 40},    {"KEY_KP_RIGHT", 41},    {"KEY_KP_END", 42},
        {"KEY_KP_DOWN", 43},     {"KEY_KP_PG_DOWN", 44}, {"KEY_KP_INSERT", 45},   {"KEY_KP_DELETE", 46},
    };
    static const char* const kFunctionKeys[] = {"KEY_F1", "KEY_F2",  "KEY_F3",  "KEY_F4",
                                                "KEY_F5", "KEY_F6",  "KEY_F7",  "KEY_F8",
                                                "KEY_F9", "KEY_F10", "KEY_F11", "KEY_F12"};
    // Consecutive runs start here, each picking up where the last one ended: F1 to F12 take 47 to
    // 58, so "KEY_SPACE" follows at 59. Inserting a name into a run shifts the codes behind it in
    // that run and makes it collide with the next.
    for (int i = 0; i < 12; ++i)
        t.push_back({kFunctionKeys[i], 47 + i});
    static const char* const kPunctuation[] = {"KEY_SPACE",
                                               "KEY_EXCLAM",
                                               "KEY_QUOTE",
                                               "KEY_NUMBER",
                                               "KEY_DOLLAR",
                                               "KEY_PERCENT",
                                               "KEY_CIRCUMFLEX",
                                               "KEY_AMPERSAND",
                                               "KEY_APOSTROPHE",
                                               "KEY_LEFT_PARENTHESIS",
                                               "KEY_RIGHT_PARENTHESIS",
                                               "KEY_ASTERISK",
                                               "KEY_PLUS",
                                               "KEY_COMMA",
                                               "KEY_MINUS",
                                               "KEY_PERIOD",
                                               "KEY_SLASH"};
    for (int i = 0; i < 17; ++i)
        t.push_back({kPunctuation[i], 59 + i});
    static const char* const kDigits[] = {"KEY_0", "KEY_1", "KEY_2", "KEY_3", "KEY_4",
                                          "KEY_5", "KEY_6", "KEY_7", "KEY_8", "KEY_9"};
    for (int i = 0; i < 10; ++i)
        t.push_back({kDigits[i], 76 + i});
    static const char* const kSymbols[] = {"KEY_COLON",        "KEY_SEMICOLON", "KEY_LESS_THAN", "KEY_EQUAL",
                                           "KEY_GREATER_THAN", "KEY_QUESTION",  "KEY_AT"};
    for (int i = 0; i < 7; ++i)
        t.push_back({kSymbols[i], 86 + i});
    // Letter names are built once and kept for the life of the process.
    static std::vector<std::string> letters;
    // All 52 names are added before the first c_str() is taken below. Growing the vector after
    // that could move the strings and leave table entries dangling.
    letters.reserve(52);
    for (int i = 0; i < 26; ++i)
        letters.push_back(std::string("KEY_CAPITAL_") + char('A' + i));
    for (int i = 0; i < 26; ++i)
        letters.push_back(std::string("KEY_") + char('A' + i));
    // Indexes 0 to 25 hold the "KEY_CAPITAL_" names, giving 93 to 118; the plain ones sit at 26 to
    // 51 and give 124 to 149, so "KEY_A" is 124.
    for (int i = 0; i < 26; ++i)
        t.push_back({letters[size_t(i)].c_str(), 93 + i});
    static const char* const kBrackets[] = {"KEY_LEFT_BRACKET", "KEY_BACK_SLASH", "KEY_RIGHT_BRACKET",
                                            "KEY_UNDERSCORE", "KEY_GRAVE"};
    for (int i = 0; i < 5; ++i)
        t.push_back({kBrackets[i], 119 + i});
    for (int i = 0; i < 26; ++i)
        t.push_back({letters[size_t(26 + i)].c_str(), 124 + i});
    static const char* const kTail[] = {
        "KEY_LEFT_BRACE", "KEY_BAR",         "KEY_RIGHT_BRACE", "KEY_TILDE",
        "KEY_EURO",       "KEY_POUND",       "KEY_YEN",         "KEY_MIDDLE_DOT",
        "KEY_SEARCH",     "KEY_DPAD_LEFT",   "KEY_DPAD_RIGHT",  "KEY_DPAD_UP",
        "KEY_DPAD_DOWN",  "KEY_DPAD_CENTER", "KEY_ENTER",       "KEY_PLAY"};
    // Sixteen names from 150 on, which makes "KEY_PLAY" 165 the highest code.
    for (int i = 0; i < 16; ++i)
        t.push_back({kTail[i], 150 + i});
    return t;
}

const std::vector<KeyEntry>& keyTable() {
    static const std::vector<KeyEntry> table = buildKeyTable();
    return table;
}

// The keys are views, compared by content, so a lookup needs no string copy.
const std::unordered_map<std::string_view, int>& keyIndex() {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> m;
        for (const KeyEntry& e : keyTable())
            m.emplace(e.name, e.code);  // first entry of a name wins
        return m;
    }();
    return index;
}

}  // namespace

// Since the table's codes start at 1, a result of 0 cannot be confused with a real key.
int getKeyCode(const std::string& name) {
    auto it = keyIndex().find(std::string_view(name));
    return it == keyIndex().end() ? 0 : it->second;
}

// A linear scan in table order: 6 gives "KEY_ESCAPE", never "KEY_BACK", and 13 gives "". The
// returned text belongs to the table and must not be freed.
const char* getKeyName(int code) {
    for (const KeyEntry& e : keyTable())
        if (e.code == code) return e.name;
    return "";
}

}  // namespace kel
