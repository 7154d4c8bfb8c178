/*
 * Configures the WebSocket stream and performs the client handshake, after which opened() reports
 * the connection and starts reading.
 */
#pragma once

// The WebSocket handshake of Session (WebSocketStream.h), included by one file per stream.

#include "engine/net/WebSocketStream.h"

namespace engine {

template <class Stream>
void Session<Stream>::upgrade() {
    if (m_finished) return;
    // The WebSocket stream runs its own timers from here; the TCP deadline left by connect() would
    // otherwise cut off a healthy connection.
    beast::get_lowest_layer(m_ws).expires_never();
    websocket::stream_base::timeout timeouts =
        websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.handshake_timeout = std::chrono::seconds(m_connectTimeout);
    m_ws.set_option(timeouts);
    m_ws.read_message_max(m_maxMessage);
    // Builds one comma-separated header value: "a" and "b" become "a, b". When empty, the header
    // is left out.
    std::string offered;
    for (const auto& p : m_protocols)
        offered += (offered.empty() ? "" : ", ") + p;
    m_ws.set_option(websocket::stream_base::decorator([offered](websocket::request_type& req) {
        req.set(beast::http::field::user_agent, "kel-engine");
        if (!offered.empty()) req.set(beast::http::field::sec_websocket_protocol, offered);
    }));
    m_ws.async_handshake(m_url.hostHeader, m_url.target, [self = self()](beast::error_code ec) {
        if (ec) return self->fail(ec, "handshake", WebSocket::ErrorCode::CONNECTION_FAILURE);
        self->opened();
    });
}

}  // namespace engine
