#include "table/TableReceiver.h"

#include <string>

#include "engine/base/Log.h"
#include "framework/JsonUtil.h"
#include "table/TableKeys.h"
#include "table/TableMessages.h"

namespace table {

namespace {
// clang-format off
const char* const kTypeLine = "---------------------------------------webSocket--------------------------------------- type == %s";
// clang-format on
}  // namespace

void TableReceiver::setHandler(int type, Handler handler) {
    if (type >= 0 && type < kMessageTypeCount) m_handlers[type] = std::move(handler);
}

void TableReceiver::clear() {
    for (auto& handler : m_handlers)
        handler = nullptr;
    m_sender = nullptr;
    m_ack = nullptr;
}

void TableReceiver::receive(const rapidjson::Document& message, const std::string& text) {
    const char* typeKey = tableKey(KEY_TYPE);
    const int type = kel::JsonUtil::getInt(message, typeKey);
    if (type != MSG_PING) {
        if (m_logging) {
            if (type >= 0 && type < kMessageTypeCount) engine::log(kTypeLine, messageTypeName(type));
            if (!text.empty()) engine::log("result1==%s", text.c_str());
        }
        if (type >= 0 && type < kMessageTypeCount && m_handlers[type]) {
            // A handler may clear the receiver (leaving the table); keep the one running alive.
            Handler handler = m_handlers[type];
            handler(message);
        }
    }
    if (type <= 0) return;
    const int id = kel::JsonUtil::getInt(message, tableKey(KEY_ID));
    if (m_ack)
        m_ack(id);
    else if (m_sender)
        m_sender(TableMessages::recv(id));
}

namespace {
// The key number of a member named as tableKey() spells it ("0" to "99", no leading zero), or -1.
int keyOfMember(const rapidjson::Value& name) {
    const char* s = name.GetString();
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.GetStringLength() == 1 && digit(s[0])) return s[0] - '0';
    if (name.GetStringLength() == 2 && s[0] != '0' && digit(s[0]) && digit(s[1]))
        return (s[0] - '0') * 10 + (s[1] - '0');
    return -1;
}

void appendField(std::string& out, int key, const char* value) {
    out += tableKeyName(key);
    out += ':';
    out += value;
    out += ", ";
}
}  // namespace

// One pass over the members rather than a search for each of the 100 keys (a frame has a handful), and
// appends rather than formatting: this ran for every frame and cost a third of a bet message. The text is
// the same: fields in key order, the first of repeated members as a search finds it.
std::string TableReceiver::dumpFields(const rapidjson::Value& message) {
    std::string out;
    if (!message.IsObject()) return out;
    const rapidjson::Value* byKey[kTableKeyCount] = {};
    for (auto m = message.MemberBegin(); m != message.MemberEnd(); ++m) {
        const int key = keyOfMember(m->name);
        if (key >= 0 && !byKey[key]) byKey[key] = &m->value;
    }
    for (int key = 0; key < kTableKeyCount; ++key) {
        const rapidjson::Value* value = byKey[key];
        if (!value) continue;
        if (value->IsInt()) {
            appendField(out, key, std::to_string(value->GetInt()).c_str());
            if (key == KEY_TYPE) appendField(out, key, messageTypeName(value->GetInt()));
        } else if (value->IsString()) {
            appendField(out, key, value->GetString());
        }
    }
    return out;
}

}  // namespace table
