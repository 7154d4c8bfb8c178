// Table connections: the player's frames to his table, the table's frames to the player (queued within
// limits), keep-alive and the close. The handshake is in ServerWsAccept.cpp.
#include <rapidjson/document.h>

#include "ServerWs.h"

namespace devserver {

void WsSession::doRead() {
    ws_.async_read(buffer_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
}

void WsSession::onRead(beast::error_code ec) {
    if (ec) {
        if (!closed_) {
            Log::line("ws: user " + std::to_string(userId_) + " disconnected (" + ec.message() + ")");
        }
        closed_ = true;
        finish();
        return;
    }
    lastRecv_ = Clock::now();
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    rapidjson::Document doc;
    // Iterative: a frame of nested brackets must not exhaust the stack of an I/O thread.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !ws_.got_text()) {
        Log::line("ws: malformed frame from user " + std::to_string(userId_) + " ignored (" +
                  std::to_string(text.size()) + " bytes)");
    } else {
        auto t = doc.FindMember("7");
        int type = (t != doc.MemberEnd() && t->value.IsInt()) ? t->value.GetInt() : -1;
        if (type == 21) {
            send("{\"7\":21}");
        } else if (type != 22 && !detached_) {
            if (Table* table = impl_.table(key_)) table->onMessage(userId_, doc);
        }
    }
    if (!closed_) {
        doRead();
    } else if (queue_.empty()) {
        finish();
    }
}

void WsSession::send(const std::string& frame) {
    if (closed_ || frame.size() < 2 || frame[0] != '{') return;
    // Every message carries its sequence number as key "1".
    std::string text =
        "{\"1\":" + std::to_string(++seq_) + (frame.size() > 2 ? "," : "") + frame.substr(1);
    // A client that does not read as fast as its table writes is let go before its frames pile up.
    if (static_cast<int>(queue_.size()) >= impl_.config.sendQueueFrames ||
        queuedBytes_ + static_cast<int64_t>(text.size()) > impl_.config.sendQueueBytes) {
        Log::line("ws: user " + std::to_string(userId_) + " disconnected: " + std::to_string(queue_.size()) +
                  " frames (" + std::to_string(queuedBytes_) + " bytes) wait to go out, over the limit");
        closed_ = true;
        timer_.cancel();
        // The pending write or read ends with an error and leaves the table from its own handler, not
        // from inside the table's broadcast that got here.
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
        return;
    }
    queuedBytes_ += static_cast<int64_t>(text.size());
    queue_.push_back(std::move(text));
    lastSend_ = Clock::now();
    if (queue_.size() == 1 && accepted_) doWrite();
}

void WsSession::doWrite() {
    ws_.async_write(net::buffer(queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, size_t) {
                        self->queuedBytes_ -= static_cast<int64_t>(self->queue_.front().size());
                        self->queue_.pop_front();
                        if (ec) {
                            self->closed_ = true;
                            self->finish();
                            return;
                        }
                        if (!self->queue_.empty() && !self->closed_) self->doWrite();
                    });
}

void WsSession::tick() {
    timer_.expires_after(std::chrono::seconds(1));
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec || self->closed_) return;
        auto now = Clock::now();
        if (now - self->lastRecv_ > std::chrono::seconds(self->impl_.config.recvTimeout)) {
            Log::line("ws: user " + std::to_string(self->userId_) + " silent for more than " +
                      std::to_string(self->impl_.config.recvTimeout) + " s, dropped");
            self->close(false);
            return;
        }
        int interval = std::max(1, self->impl_.config.sendTimeout / 2);
        if (now - self->lastSend_ >= std::chrono::seconds(interval)) self->send("{\"7\":21}");
        self->tick();
    });
}

void WsSession::close(bool detached) {
    if (detached) detached_ = true;
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
    if (accepted_) {
        ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {});
    } else {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }
    finish();
}

void WsSession::finish() {
    if (finished_) return;
    finished_ = true;
    timer_.cancel();
    impl_.detach(this);
}

}  // namespace devserver
