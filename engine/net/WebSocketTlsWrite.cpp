// wss:// sessions: writing messages.
#include "engine/net/WebSocketTlsStream.h"
#include "engine/net/WebSocketWriteOps.h"

namespace engine {

template void Session<TlsStream>::writeNext();

}  // namespace engine
