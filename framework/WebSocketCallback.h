#pragma once

#include <functional>

#include <rapidjson/document.h>

namespace engine {
class WebSocket;
}

namespace kel {

// What a WebSocket user hands to KelDirector::initWebsocket: the state callback and the message callback.
// State codes: 1 opened, 2 closed, 3 error, 4 a message that is not valid JSON, 5 a message that is valid
// JSON but not an object.
struct WebSocketCallback {
    using StateCallback = std::function<void(int state, engine::WebSocket* socket)>;
    // The document lives only for the duration of the call.
    using MessageCallback = std::function<void(rapidjson::Document& document)>;

    WebSocketCallback(StateCallback s, MessageCallback m)
        : stateCallback(std::move(s)), messageCallback(std::move(m)) {}

    StateCallback stateCallback;
    MessageCallback messageCallback;
    // Last of 1, 2, 3 delivered; 0 before any.
    int state = 0;
};

}  // namespace kel
