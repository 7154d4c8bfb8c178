#pragma once

// The closing handshake of Session (WebSocketStream.h), included by one file per stream.

#include "engine/net/WebSocketStream.h"

namespace engine {

template <class Stream>
void Session<Stream>::doClose() {
    if (m_finished || m_closeSent) return;
    m_closing = true;
    if (!m_open) {
        // Still connecting: give up the attempt; the pending step ends with operation_aborted.
        finish(false, WebSocket::ErrorCode::UNKNOWN, "");
        shutdownSocket();
        return;
    }
    m_closeSent = true;
    m_ws.async_close(websocket::close_code::normal, [self = self()](beast::error_code) {
        self->finish(false, WebSocket::ErrorCode::UNKNOWN, "");
        self->shutdownSocket();
    });
}

}  // namespace engine
