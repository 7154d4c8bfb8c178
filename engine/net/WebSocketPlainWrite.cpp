// ws:// sessions: writing messages.
#include "engine/net/WebSocketPlainStream.h"
#include "engine/net/WebSocketWriteOps.h"

namespace engine {

template void Session<PlainStream>::writeNext();

}  // namespace engine
