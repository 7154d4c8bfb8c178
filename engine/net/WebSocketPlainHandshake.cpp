// ws:// sessions: the WebSocket handshake.
#include "engine/net/WebSocketHandshakeOps.h"
#include "engine/net/WebSocketPlainStream.h"

namespace engine {

template void Session<PlainStream>::upgrade();

}  // namespace engine
