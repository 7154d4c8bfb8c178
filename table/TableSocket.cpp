/*
 * Turns WebSocket events into two callbacks: connection changes and unusable frames become state
 * numbers, while a JSON object goes to the frame callback. Inbound text passes the tap, then the
 * parser, then the owner; outbound text passes the tap on its way to the socket. The tap is shared
 * by all table sockets, the callbacks belong to one.
 */
#include "table/TableSocket.h"

#include "engine/base/Log.h"
#include "framework/JsonUtil.h"

namespace table {

namespace {
// Built on first use, so a tap can be set even while other files' statics are still being
// initialized.
TableSocket::FrameTap& frameTap() {
    static TableSocket::FrameTap tap;
    return tap;
}
}  // namespace

TableSocket::TableSocket(StateCallback state, FrameCallback frame)
    : m_state(std::move(state)), m_frame(std::move(frame)) {}

TableSocket::~TableSocket() = default;

void TableSocket::setFrameTap(FrameTap tap) {
    frameTap() = std::move(tap);
}

bool TableSocket::open(const std::string& url) {
    if (m_socket.init(*this, url)) return true;
    engine::log("init websocket error");
    return false;
}

void TableSocket::send(const std::string& text) {
    // Text given while the socket is not open is dropped, not queued, and the tap does not see it.
    if (m_socket.getReadyState() != engine::WebSocket::State::OPEN) return;
    if (frameTap()) frameTap()(true, text);
    m_socket.send(text);
}

void TableSocket::close() {
    m_socket.close();
}

// The callbacks are copied before they run: one may delete this socket (the table leaving).
void TableSocket::report(int state) {
    StateCallback callback = m_state;
    if (callback) callback(state);
}

void TableSocket::onOpen(engine::WebSocket*) {
    report(1);
}
void TableSocket::onClose(engine::WebSocket*) {
    report(2);
}
void TableSocket::onError(engine::WebSocket*, const engine::WebSocket::ErrorCode&) {
    report(3);
}

void TableSocket::onMessage(engine::WebSocket*, const engine::WebSocket::Data& data) {
    const std::string text(data.bytes, data.len);
    if (frameTap()) frameTap()(false, text);
    rapidjson::Document document;
    if (!kel::JsonUtil::parse(document, text.c_str(), text.size())) {
        report(4);
    } else if (!document.IsObject()) {
        engine::log("invalid json object");
        report(5);
    } else {
        FrameCallback callback = m_frame;
        if (callback) callback(document, text);
    }
}

}  // namespace table
