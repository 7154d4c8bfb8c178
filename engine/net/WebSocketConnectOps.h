/*
 * Looks up the host, opens the TCP connection and hands over to afterConnect(), each step starting
 * from the completion handler of the one before.
 */
#pragma once

// Resolving and connecting of Session (WebSocketStream.h), included by one file per
// stream.

#include "engine/net/WebSocketStream.h"

namespace engine {

template <class Stream>
void Session<Stream>::resolve() {
    if (m_finished) return;
    m_resolver.async_resolve(
        m_url.host, m_url.port, [self = self()](beast::error_code ec, tcp::resolver::results_type results) {
            if (ec) return self->fail(ec, "resolve", WebSocket::ErrorCode::CONNECTION_FAILURE);
            self->connect(results);
        });
}

template <class Stream>
void Session<Stream>::connect(const tcp::resolver::results_type& results) {
    // The session may have been closed or aborted while the lookup was pending.
    if (m_finished) return;
    auto& layer = beast::get_lowest_layer(m_ws);
    // The deadline starts after the lookup and covers the attempts on all resolved endpoints
    // together; upgrade() lifts it.
    layer.expires_after(std::chrono::seconds(m_connectTimeout));
    layer.async_connect(results, [self = self()](beast::error_code ec, const tcp::endpoint&) {
        if (ec) return self->fail(ec, "connect", WebSocket::ErrorCode::CONNECTION_FAILURE);
        self->afterConnect();
    });
}

}  // namespace engine
