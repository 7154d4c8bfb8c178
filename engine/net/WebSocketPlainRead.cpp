// ws:// sessions: reading messages.
#include "engine/net/WebSocketPlainStream.h"
#include "engine/net/WebSocketReadOps.h"

namespace engine {

template void Session<PlainStream>::readNext();
template void Session<PlainStream>::onRead(beast::error_code);

}  // namespace engine
