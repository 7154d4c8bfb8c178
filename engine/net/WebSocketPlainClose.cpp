// ws:// sessions: the closing handshake.
#include "engine/net/WebSocketCloseOps.h"
#include "engine/net/WebSocketPlainStream.h"

namespace engine {

template void Session<PlainStream>::doClose();

}  // namespace engine
