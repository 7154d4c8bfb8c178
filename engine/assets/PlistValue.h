#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

// A value of an XML property list (the format sheet packers and particle editors write).
struct PlistValue {
    enum class Kind { NONE, STRING, INTEGER, REAL, BOOL, DICT, ARRAY, DATA };
    Kind kind = Kind::NONE;
    std::string text;  // string and data content, and the literal of numbers
    double number = 0;
    bool boolean = false;
    std::map<std::string, PlistValue> dict;
    std::vector<PlistValue> array;

    bool isDict() const { return kind == Kind::DICT; }
    // Member of a dictionary, or null.
    const PlistValue* find(const std::string& key) const;
    // Lenient readers: numbers, booleans and numeric strings convert; `fallback` when absent or unreadable.
    double asDouble(double fallback = 0) const;
    // Integers saturate at the int range; NaN gives `fallback`.
    int asInt(int fallback = 0) const;
    bool asBool(bool fallback = false) const;
    std::string asString() const;

    double getDouble(const std::string& key, double fallback = 0) const;
    int getInt(const std::string& key, int fallback = 0) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;

    // Parses a property list document; false (with a reason) on malformed XML or no root value.
    static bool parse(const std::string& xml, PlistValue& out, std::string* error = nullptr);
};

// Sheet-packer geometry texts: "{x,y}" and "{{x,y},{w,h}}". Unreadable text gives zeros.
Vec2 parsePlistPoint(const std::string& text);
Size parsePlistSize(const std::string& text);
Rect parsePlistRect(const std::string& text);

}  // namespace engine
