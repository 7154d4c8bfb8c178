// wss:// sessions: the WebSocket handshake.
#include "engine/net/WebSocketHandshakeOps.h"
#include "engine/net/WebSocketTlsStream.h"

namespace engine {

template void Session<TlsStream>::upgrade();

}  // namespace engine
