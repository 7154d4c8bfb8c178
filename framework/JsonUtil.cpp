/*
 * Reads members through one lookup, member(), which turns a null pointer, a non-object or an
 * absent name into null; the getters then check the type before reading, because rapidjson asserts
 * on a mismatch. Text from outside enters through parse(), which measures the nesting before it
 * builds a document. The recursive walk in docToString() relies on that bound.
 */
#include "framework/JsonUtil.h"

#include <algorithm>
#include <cstdint>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"

namespace kel {

namespace {
const rapidjson::Value* member(const rapidjson::Value* value, const char* name) {
    if (!value || !name || !value->IsObject()) return nullptr;
    auto it = value->FindMember(name);
    return it == value->MemberEnd() ? nullptr : &it->value;
}
}  // namespace

std::string JsonUtil::getString(const rapidjson::Value* value, const char* name) {
    return getString(value, name, "");
}

std::string JsonUtil::getString(const rapidjson::Value* value, const char* name,
                                const std::string& fallback) {
    const rapidjson::Value* m = member(value, name);
    if (!m || !m->IsString()) return fallback;
    // Passing the length keeps text that holds a zero character whole.
    return std::string(m->GetString(), m->GetStringLength());
}

std::string JsonUtil::getString(const rapidjson::Value* value) {
    if (!value || !value->IsString()) return "";
    return std::string(value->GetString(), value->GetStringLength());
}

int JsonUtil::getInt(const rapidjson::Value* value, const char* name) {
    return getInt(value, name, 0);
}

int JsonUtil::getInt(const rapidjson::Value* value, const char* name, int fallback) {
    const rapidjson::Value* m = member(value, name);
    // A number outside the int range, or one written as 1.0, fails this test and gives the
    // fallback.
    if (!m || !m->IsInt()) return fallback;
    return m->GetInt();
}

int JsonUtil::getInt64(const rapidjson::Value* value, const char* name) {
    const rapidjson::Value* m = member(value, name);
    if (!m || !m->IsInt64()) return 0;
    // The mask drops the upper half before the sign is read: 4294967297 gives 1 and 4294967295
    // gives -1.
    return int(int32_t(uint32_t(uint64_t(m->GetInt64()) & 0xffffffffu)));
}

const rapidjson::Value& JsonUtil::getValue(const rapidjson::Value* value, const char* name) {
    // Allocated once and never freed, so the reference handed out stays valid even while the
    // program shuts down.
    static const rapidjson::Value* s_null = new rapidjson::Value();
    const rapidjson::Value* m = member(value, name);
    return m ? *m : *s_null;
}

namespace {
// Nesting depth of JSON text, counting brackets outside strings; stops counting past `limit`.
int nestingDepth(const char* text, size_t length, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (inString) {
            // Steps over the escaped character, so an escaped quote does not end the string and
            // brackets after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // One level past the limit settles the caller's comparison: with a limit of 128 the
            // result is 129, however much deeper the text goes.
            if (deepest > limit) break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}
}  // namespace

bool JsonUtil::parse(rapidjson::Document& document, const char* text, size_t length) {
    if (!text) text = "";
    // Checked ahead of the parse, so a text that is too deep is refused before any values are
    // built from it.
    if (nestingDepth(text, length, kMaxDepth) > kMaxDepth) {
        engine::log("json nested deeper than %d levels", kMaxDepth);
        document.SetNull();
        return false;
    }
    document.Parse<rapidjson::kParseIterativeFlag>(text, length);
    if (document.HasParseError()) {
        engine::log("json parse error %d", static_cast<int>(document.GetParseError()));
        return false;
    }
    return true;
}

std::string JsonUtil::docToString(const rapidjson::Document& document) {
    rapidjson::StringBuffer buffer(nullptr, 256);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace kel
