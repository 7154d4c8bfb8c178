#pragma once

// The ws:// stream of Session (WebSocketStream.h). Permessage-deflate is never offered, so the stream is
// built without it.

#include "engine/net/WebSocketStream.h"

namespace engine {

using PlainStream = websocket::stream<beast::tcp_stream, false>;

template <>
PlainStream Session<PlainStream>::makeStream(asio::io_context& ioc);
template <>
void Session<PlainStream>::afterConnect();

}  // namespace engine
