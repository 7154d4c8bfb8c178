#pragma once

#include <functional>
#include <string>

#include <rapidjson/document.h>

#include "table/MessageType.h"

namespace table {

// The receiving steps for every parsed inbound frame: log it (the type line, then "result1==" with the
// text the frame was read from, when given: the frame's one log line, never written again from the
// parsed document), dispatch by type to the handler set for it, then acknowledge with "recv" every type
// above 0. "ping" is neither logged nor dispatched, only acknowledged. The owner keeps the receiver and
// clears it before its handlers' targets go.
class TableReceiver {
  public:
    using Handler = std::function<void(const rapidjson::Value& message)>;
    using Sender = std::function<void(const std::string& text)>;

    void setHandler(int type, Handler handler);
    using Acknowledger = std::function<void(int id)>;
    void setSender(Sender sender) { m_sender = std::move(sender); }
    // When set, acknowledgements go here (with the inbound "1") in place of the sender.
    void setAcknowledger(Acknowledger ack) { m_ack = std::move(ack); }
    // Drops every handler and the sender (nothing reaches the owner afterwards).
    void clear();
    // Whether frames are logged (the type line and the dump); on by default.
    void setLogging(bool enabled) { m_logging = enabled; }

    void receive(const rapidjson::Document& message, const std::string& text = std::string());

    // A readable form of a frame for diagnostics: "key:value, " for each integer or string member of keys
    // 0 to 99 in key order, and for key 7 the type's name after its number.
    static std::string dumpFields(const rapidjson::Value& message);

  private:
    Handler m_handlers[kMessageTypeCount];
    Sender m_sender;
    Acknowledger m_ack;
    bool m_logging = true;
};

}  // namespace table
