// wss:// sessions: reading messages.
#include "engine/net/WebSocketReadOps.h"
#include "engine/net/WebSocketTlsStream.h"

namespace engine {

template void Session<TlsStream>::readNext();
template void Session<TlsStream>::onRead(beast::error_code);

}  // namespace engine
