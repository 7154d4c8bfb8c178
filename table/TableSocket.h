#pragma once

#include <functional>
#include <memory>
#include <string>

#include <rapidjson/document.h>

#include "engine/net/WebSocket.h"

namespace table {

// The table's connection to its game server: owns the WebSocket and is its delegate, so inbound frames go
// straight to the table. Each text frame is parsed once and handed over as a JSON object with the text it
// was read from (the receiver logs that text; nothing else logs the frame). A frame that is not valid
// JSON reports state 4, one that is not an object state 5 ("invalid json object"), as the director's
// sockets do. Deleting it closes the connection and delivers nothing more, also from inside a callback.
class TableSocket : public engine::WebSocket::Delegate {
  public:
    // 1 opened, 2 closed, 3 error, 4 a frame that is not JSON, 5 a frame that is not a JSON object.
    using StateCallback = std::function<void(int state)>;
    // The document and the text live only for the duration of the call.
    using FrameCallback = std::function<void(const rapidjson::Document& frame, const std::string& text)>;

    TableSocket(StateCallback state, FrameCallback frame);
    ~TableSocket() override;
    TableSocket(const TableSocket&) = delete;
    TableSocket& operator=(const TableSocket&) = delete;

    // Starts connecting; false (logged "init websocket error") for an address the socket cannot use.
    bool open(const std::string& url);
    // A text frame, sent when the socket is open.
    void send(const std::string& text);
    void close();
    engine::WebSocket::State getReadyState() const { return m_socket.getReadyState(); }

    // Sees every frame of every table socket, each one received (before it is parsed) and each one sent.
    // One tap at a time (session recording); an empty function removes it.
    using FrameTap = std::function<void(bool outbound, const std::string& text)>;
    static void setFrameTap(FrameTap tap);

    // engine::WebSocket::Delegate
    void onOpen(engine::WebSocket* ws) override;
    void onMessage(engine::WebSocket* ws, const engine::WebSocket::Data& data) override;
    void onClose(engine::WebSocket* ws) override;
    void onError(engine::WebSocket* ws, const engine::WebSocket::ErrorCode& error) override;

  private:
    void report(int state);

    StateCallback m_state;
    FrameCallback m_frame;
    engine::WebSocket m_socket;  // last: goes first, so no event reaches a half-destroyed socket
};

}  // namespace table
