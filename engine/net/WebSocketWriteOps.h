#pragma once

// Writing messages of Session (WebSocketStream.h), included by one file per stream.

#include "engine/net/WebSocketStream.h"

namespace engine {

template <class Stream>
void Session<Stream>::writeNext() {
    auto& front = m_queue.front();
    m_ws.binary(front.second);
    m_ws.async_write(asio::buffer(*front.first), [self = self()](beast::error_code ec, size_t) {
        if (self->m_finished) return;
        if (ec) {
            if (self->m_closing) return;
            return self->fail(ec, "write", WebSocket::ErrorCode::UNKNOWN);
        }
        self->m_queue.pop_front();
        if (!self->m_queue.empty() && !self->m_closing) self->writeNext();
    });
}

}  // namespace engine
