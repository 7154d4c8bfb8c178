#pragma once

// Reading messages of Session (WebSocketStream.h), included by one file per stream.

#include "engine/net/WebSocketStream.h"

namespace engine {

template <class Stream>
void Session<Stream>::readNext() {
    m_ws.async_read(m_buffer, [self = self()](beast::error_code ec, size_t) { self->onRead(ec); });
}

template <class Stream>
void Session<Stream>::onRead(beast::error_code ec) {
    if (m_finished) return;
    if (ec) {
        // A close handshake (either side) ends the read with "closed": a normal end.
        if (ec == websocket::error::closed || (m_closing && ec == asio::error::operation_aborted))
            return finish(false, WebSocket::ErrorCode::UNKNOWN, "");
        if (ec == websocket::error::message_too_big)
            return fail(ec, "message over " + std::to_string(m_maxMessage) + " bytes",
                        WebSocket::ErrorCode::UNKNOWN);
        return fail(
            ec, "read",
            ec == beast::error::timeout ? WebSocket::ErrorCode::TIME_OUT : WebSocket::ErrorCode::UNKNOWN);
    }
    auto text = std::make_shared<std::string>(beast::buffers_to_string(m_buffer.data()));
    m_buffer.consume(m_buffer.size());
    const bool binary = m_ws.got_binary();
    auto ch = m_channel;
    m_scheduler->performFunctionInMainThread([ch, text, binary] { deliverMessage(ch, *text, binary); });
    readNext();
}

}  // namespace engine
