// wss:// sessions: the closing handshake.
#include "engine/net/WebSocketCloseOps.h"
#include "engine/net/WebSocketTlsStream.h"

namespace engine {

template void Session<TlsStream>::doClose();

}  // namespace engine
