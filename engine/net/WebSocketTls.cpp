// wss:// sessions: making them (the TLS context), connecting and the TLS handshake.
#include <openssl/ssl.h>

#include "engine/base/Log.h"
#include "engine/net/WebSocketConnectOps.h"
#include "engine/net/WebSocketTlsStream.h"

namespace engine {

// The cast relies on makeTlsSession storing an ssl::context in m_context. The strand keeps the
// stream's handlers from running at the same time.
template <>
TlsStream Session<TlsStream>::makeStream(asio::io_context& ioc) {
    return TlsStream(asio::make_strand(ioc), *static_cast<ssl::context*>(m_context.get()));
}

template <>
void Session<TlsStream>::afterConnect() {
    // The session may have finished while the connection was being made; no handshake starts then.
    if (m_finished) return;
    auto& tls = m_ws.next_layer();
    // Server name for virtual hosting, and the certificate must name the host.
    if (!SSL_set_tlsext_host_name(tls.native_handle(), m_url.host.c_str())) {
        // OpenSSL leaves the reason in its error queue, so it is fetched there and wrapped in the
        // SSL category.
        return fail(beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()),
                    "tls", WebSocket::ErrorCode::CONNECTION_FAILURE);
    }
    tls.set_verify_mode(ssl::verify_peer);
    // verify_peer checks the chain only; without this callback a valid certificate for another
    // host would pass.
    tls.set_verify_callback(ssl::host_name_verification(m_url.host));
    // Gives the handshake its own full timeout; on expiry it completes with an error and ends in
    // fail.
    beast::get_lowest_layer(m_ws).expires_after(std::chrono::seconds(m_connectTimeout));
    tls.async_handshake(ssl::stream_base::client, [self = self()](beast::error_code ec) {
        if (ec) return self->fail(ec, "tls handshake", WebSocket::ErrorCode::CONNECTION_FAILURE);
        self->upgrade();
    });
}

// These instantiations come after the afterConnect specialization is declared, so connecting leads
// into the TLS step.
template void Session<TlsStream>::resolve();
template void Session<TlsStream>::connect(const tcp::resolver::results_type&);

// Returns null when a given caFile cannot be loaded; an empty caFile selects OpenSSL's default
// locations.
std::shared_ptr<SessionBase> makeTlsSession(SessionParams params, const std::string& caFile) {
    auto tls = std::make_shared<ssl::context>(ssl::context::tls_client);
    beast::error_code ec;
    if (caFile.empty()) {
        tls->set_default_verify_paths(ec);
    } else {
        tls->load_verify_file(caFile, ec);
        if (ec) {
            log("websocket init: cannot read certificate authorities %s: %s", caFile.c_str(),
                ec.message().c_str());
            return nullptr;
        }
    }
    tls->set_verify_mode(ssl::verify_peer);
    return std::make_shared<Session<TlsStream>>(webSocketIoContext(), std::move(tls), std::move(params));
}

}  // namespace engine
