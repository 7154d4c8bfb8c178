#pragma once

// The wss:// stream of Session (WebSocketStream.h): TLS that verifies the certificate and the host name.
// Permessage-deflate is never offered, so the stream is built without it.

#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/net/WebSocketStream.h"

namespace engine {

namespace ssl = asio::ssl;
using TlsStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>, false>;

template <>
TlsStream Session<TlsStream>::makeStream(asio::io_context& ioc);
template <>
void Session<TlsStream>::afterConnect();

}  // namespace engine
