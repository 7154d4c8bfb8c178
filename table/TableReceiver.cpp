#include "table/TableReceiver.h"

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

void TableReceiver::receive(const rapidjson::Document& message) {
    const char* typeKey = tableKey(KEY_TYPE);
    const int type = kel::JsonUtil::getInt(message, typeKey);
    if (type != MSG_PING) {
        if (m_logging) {
            if (type >= 0 && type < kMessageTypeCount) engine::log(kTypeLine, messageTypeName(type));
            engine::log("result1==%s", kel::JsonUtil::docToString(message).c_str());
            engine::log("result2=={%s}", dumpFields(message).c_str());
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

std::string TableReceiver::dumpFields(const rapidjson::Value& message) {
    std::string out;
    if (!message.IsObject()) return out;
    for (int key = 0; key < kTableKeyCount; ++key) {
        auto it = message.FindMember(tableKey(key));
        if (it == message.MemberEnd()) continue;
        const rapidjson::Value& value = it->value;
        if (value.IsInt()) {
            out += engine::stringFormat("%s:%d, ", tableKeyName(key), value.GetInt());
            if (key == KEY_TYPE)
                out += engine::stringFormat("%s:%s, ", tableKeyName(key), messageTypeName(value.GetInt()));
        } else if (value.IsString()) {
            out += engine::stringFormat("%s:%s, ", tableKeyName(key), value.GetString());
        }
    }
    return out;
}

}  // namespace table
