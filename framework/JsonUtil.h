#pragma once

#include <string>

#include <rapidjson/document.h>

namespace kel {

// Member reads that never fail: a missing member, a member of another type or a value that is not an
// object gives the fallback. Numbers are not converted to text nor text to numbers.
class JsonUtil {
  public:
    static std::string getString(const rapidjson::Value* value, const char* name);
    static std::string getString(const rapidjson::Value* value, const char* name,
                                 const std::string& fallback);
    static std::string getString(const rapidjson::Value* value);
    static int getInt(const rapidjson::Value* value, const char* name);
    static int getInt(const rapidjson::Value* value, const char* name, int fallback);
    // The low 32 bits of a 64-bit integer member (callers sign-extend), else 0.
    static int getInt64(const rapidjson::Value* value, const char* name);
    // The member, or a shared null value that callers only read.
    static const rapidjson::Value& getValue(const rapidjson::Value* value, const char* name);
    static std::string docToString(const rapidjson::Document& document);

    // Deepest nesting of arrays and objects that parse() accepts. Replies are a few levels deep; values
    // are walked recursively afterwards (docToString, screens), so a deeper document is refused.
    static constexpr int kMaxDepth = 128;
    // Parses JSON text that came from outside (server replies, frames). The parse itself does not recurse,
    // so no nesting can exhaust the stack. False (logged "json parse error <code>" or "json nested deeper
    // than <n> levels") when the text is malformed or nested deeper than kMaxDepth; the document is then
    // left without a value.
    static bool parse(rapidjson::Document& document, const char* text, size_t length);

    // Reference forms of the same reads.
    static std::string getString(const rapidjson::Value& value, const char* name) {
        return getString(&value, name);
    }
    static std::string getString(const rapidjson::Value& value, const char* name,
                                 const std::string& fallback) {
        return getString(&value, name, fallback);
    }
    static int getInt(const rapidjson::Value& value, const char* name) { return getInt(&value, name); }
    static int getInt(const rapidjson::Value& value, const char* name, int fallback) {
        return getInt(&value, name, fallback);
    }
    static int getInt64(const rapidjson::Value& value, const char* name) { return getInt64(&value, name); }
    static const rapidjson::Value& getValue(const rapidjson::Value& value, const char* name) {
        return getValue(&value, name);
    }
};

}  // namespace kel
