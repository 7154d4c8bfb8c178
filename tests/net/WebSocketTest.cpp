/*
 * Runs the client web socket against local peers and compares the exact list of events its
 * delegate receives. Events arrive while the main loop is pumped, so a test starts a socket, pumps
 * until an event is recorded and then checks the list. The cases rest on one rule: after a
 * successful init the socket ends with a single close event, preceded by an error if something
 * went wrong, unless it is deleted first. After a failed init nothing is reported.
 */
#include <memory>

#include "NetFixture.h"
#include "engine/net/WebSocket.h"
#include "support/GamePeer.h"
#include "support/LobbyPeer.h"

using engine::WebSocket;

namespace {

// Records events as text: "open", "msg:<text>", "bin:<n>", "close", "error:<kind>".
struct Recorder : WebSocket::Delegate {
    std::vector<std::string> events;
    // Set by a test around its own close() calls. A close event that arrives meanwhile fails the
    // check in onClose.
    bool inClose = false;
    // Optional reaction of a test to an event, run once the event is in the list.
    std::function<void(WebSocket*, const std::string&)> onEvent;

    void add(WebSocket* ws, const std::string& e) {
        events.push_back(e);
        // Must stay the last step: the handler may delete the socket, after which ws is dangling.
        if (onEvent) onEvent(ws, e);
    }
    void onOpen(WebSocket* ws) override { add(ws, "open"); }
    void onMessage(WebSocket* ws, const WebSocket::Data& d) override {
        // The text is built from pointer and length, so it needs no terminating zero. Of binary
        // data only the length is kept.
        add(ws, d.isBinary ? "bin:" + std::to_string(d.len) : "msg:" + std::string(d.bytes, d.len));
    }
    void onClose(WebSocket* ws) override {
        EXPECT_FALSE(inClose) << "close event inside close()";
        add(ws, "close");
    }
    void onError(WebSocket* ws, const WebSocket::ErrorCode& e) override {
        add(ws, "error:" + std::to_string(static_cast<int>(e)));
    }
    bool has(const std::string& e) const {
        return std::find(events.begin(), events.end(), e) != events.end();
    }
    size_t count(const std::string& e) const { return std::count(events.begin(), events.end(), e); }
};

// The expected errors are spelled the same way as in onError, so events can be compared as plain
// strings.
const std::string kFailure =
    "error:" + std::to_string(static_cast<int>(WebSocket::ErrorCode::CONNECTION_FAILURE));
const std::string kTimeout = "error:" + std::to_string(static_cast<int>(WebSocket::ErrorCode::TIME_OUT));
const std::string kUnknown = "error:" + std::to_string(static_cast<int>(WebSocket::ErrorCode::UNKNOWN));

}  // namespace

using WebSocketTest = NetFixture;

// The normal life of a connection, with the ready state checked at each stage: CONNECTING, OPEN,
// CLOSING and CLOSED.
TEST_F(WebSocketTest, OpenMessagesBothWaysAndCloseFromTheClient) {
    test::GamePeer peer;
    // The peer answers each text frame with the same text after "echo ", which shows that both
    // directions work.
    peer.setScript([](const std::string& frame) { return std::vector<std::string>{"echo " + frame}; });
    Recorder rec;
    WebSocket ws;
    const std::string url = peer.url("/game;jsessionid=ABC.n1?room=7");
    ASSERT_TRUE(ws.init(rec, url));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CONNECTING);
    ws.send("too early");  // not open yet: logged, dropped
    EXPECT_TRUE(loggedContaining("websocket send ignored"));
    ASSERT_TRUE(test::pumpUntil([&] { return rec.has("open"); }));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::OPEN);
    EXPECT_EQ(peer.targets().at(0), "/game;jsessionid=ABC.n1?room=7");

    ws.send("{\"1\":\"recv\"}");
    peer.sendBinary(std::string(3, '\x01'));
    ASSERT_TRUE(
        test::pumpUntil([&] { return rec.count("msg:echo {\"1\":\"recv\"}") == 1 && rec.has("bin:3"); }));
    // Only one frame arrived, so the text sent too early was not kept for later.
    EXPECT_EQ(peer.frames(), std::vector<std::string>{"{\"1\":\"recv\"}"});

    rec.inClose = true;
    ws.close();
    ws.close();
    rec.inClose = false;
    // close() merely starts the closing; the event follows in a later round of the main loop.
    EXPECT_FALSE(rec.has("close"));
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSING);
    ASSERT_TRUE(test::pumpUntil([&] { return rec.has("close"); }));
    // Closing a socket that is already closed must add no second event.
    ws.close();
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rec.count("close"), 1u);
    EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED);
    EXPECT_FALSE(rec.has(kUnknown));
    ASSERT_TRUE(peer.waitForDisconnect());
    // Two calls of close() lead to one close frame, with 1000, the code for a normal end.
    EXPECT_EQ(peer.closeCodes(), std::vector<uint16_t>{1000});
}

// A close frame is an orderly end and gives only "close". A dropped connection, garbage and a
// frame that is too large give an error first.
TEST_F(WebSocketTest, ServerEndings) {
    // How the server ends the connection, and what the client reports.
    struct Case {
        const char* name;
        std::function<void(test::GamePeer&)> end;
        // The events expected after "open".
        std::vector<std::string> tail;
    } cases[] = {
        {"close frame", [](test::GamePeer& p) { p.close(1000); }, {"close"}},
        {"dropped", [](test::GamePeer& p) { p.drop(); }, {kUnknown, "close"}},
        {"garbage", [](test::GamePeer& p) { p.sendGarbage(); }, {kUnknown, "close"}},
        {"frame over the limit",
         [](test::GamePeer& p) { p.send(std::string(2 * 1024 * 1024, 'x')); },
         {kUnknown, "close"}},
    };
    for (auto& c : cases) {
        test::GamePeer peer;
        Recorder rec;
        WebSocket ws;
        ASSERT_TRUE(ws.init(rec, peer.url()));
        // Generous bounds: a loaded machine can hold a network thread back for seconds.
        ASSERT_TRUE(test::pumpUntil([&] { return rec.has("open"); }, std::chrono::seconds(20))) << c.name;
        c.end(peer);
        ASSERT_TRUE(test::pumpUntil([&] { return rec.has("close"); }, std::chrono::seconds(20))) << c.name;
        std::vector<std::string> expected = {"open"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(rec.events, expected) << c.name;
        EXPECT_EQ(ws.getReadyState(), WebSocket::State::CLOSED) << c.name;
        ws.send("after the end");  // ignored, no crash
        ws.close();
        test::pumpFor(std::chrono::milliseconds(50));
        EXPECT_EQ(rec.count("close"), 1u) << c.name;
    }
}

// Tests both sides of the limit: 1024 bytes are still delivered, 1025 end the connection. The
// first message must not be lost through the failure of the second.
TEST_F(WebSocketTest, OversizedMessageEndsTheConnectionWithAnError) {
    test::GamePeer peer;
    Recorder rec;
    WebSocket ws;
    // Set before init, so the limit holds from the first message on.
    ws.setMaxMessageSize(1024);
    ASSERT_TRUE(ws.init(rec, peer.url()));
    ASSERT_TRUE(test::pumpUntil([&] { return rec.has("open"); }));
    peer.send(std::string(1024, 'a'));
    peer.send(std::string(1025, 'b'));
    ASSERT_TRUE(test::pumpUntil([&] { return rec.has("close"); }));
    EXPECT_EQ(rec.events,
              (std::vector<std::string>{"open", "msg:" + std::string(1024, 'a'), kUnknown, "close"}));
    // The client sends close code 1009, but the peer may see a reset first: the rest of the big frame is
    // left unread in the client's socket buffer, so the peer's view is not checked here.
    ASSERT_TRUE(peer.waitForDisconnect());
    EXPECT_TRUE(loggedContaining("websocket error: message over 1024 bytes"));
}

// None of these connections opens, so the list must hold an error and a close without "open"
// before them. Only the stalled handshake counts as a timeout.
TEST_F(WebSocketTest, FailedConnectionsGiveErrorThenClose) {
    test::GamePeer rejecting;
    rejecting.setRejectStatus(403);
    test::GamePeer stalled;
    // This peer accepts the connection but leaves the handshake unanswered, so nothing but the
    // client's timeout ends the attempt. Its row uses 1 second to keep the wait short.
    stalled.setStallHandshake(true);
    struct Case {
        std::string url;
        std::string error;
        int connectTimeout;
    } cases[] = {
        {"ws://127.0.0.1:" + std::to_string(test::unusedPort()) + "/", kFailure, 5},
        {"ws://host.invalid/", kFailure, 5},
        {rejecting.url(), kFailure, 5},
        {stalled.url(), kTimeout, 1},
        // The system's authorities do not vouch for a plain socket answering TLS: the handshake fails.
        {"wss://127.0.0.1:" + std::to_string(rejecting.port()) + "/", kFailure, 5},
    };
    for (auto& c : cases) {
        Recorder rec;
        WebSocket ws;
        ws.setConnectTimeout(c.connectTimeout);
        ASSERT_TRUE(ws.init(rec, c.url)) << c.url;
        // The 8 seconds exceed the longest connect timeout in the table, which is 5.
        ASSERT_TRUE(test::pumpUntil([&] { return rec.has("close"); }, std::chrono::seconds(8))) << c.url;
        EXPECT_EQ(rec.events, (std::vector<std::string>{c.error, "close"})) << c.url;
        EXPECT_FALSE(ws.getLastError().empty());
    }
}

// Addresses with a wrong scheme, no host, a port that is no number or a user part are refused by
// init itself, through its return value and not through an event.
TEST_F(WebSocketTest, InitFailureIsFollowedByNothing) {
    for (const char* url : {"http://127.0.0.1/", "ws://", "ws://host:port/", "", "ws://user@host/"}) {
        Recorder rec;
        WebSocket ws;
        EXPECT_FALSE(ws.init(rec, url)) << url;
        // The address is kept even though it was refused.
        EXPECT_EQ(ws.getUrl(), url);
        ws.send("x");
        ws.close();
        test::pumpFor(std::chrono::milliseconds(30));
        EXPECT_TRUE(rec.events.empty()) << url;
    }
}

// Because the handshake stalls, the socket is surely still connecting when close() is called.
// Giving up on purpose is no failure, so no error may be reported.
TEST_F(WebSocketTest, CloseWhileConnectingGivesOnlyClose) {
    test::GamePeer stalled;
    stalled.setStallHandshake(true);
    Recorder rec;
    WebSocket ws;
    ASSERT_TRUE(ws.init(rec, stalled.url()));
    ws.close();
    ASSERT_TRUE(test::pumpUntil([&] { return rec.has("close"); }));
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(rec.events, std::vector<std::string>{"close"});
}

// A delegate may delete the socket from within its own callback. Events still to come, here a
// second message and the close, must then reach nobody.
TEST_F(WebSocketTest, DeletingTheSocketInsideACallbackStopsAllEvents) {
    test::GamePeer peer;
    Recorder rec;
    // A plain pointer, since the callback below deletes the object; an owning pointer would delete
    // it again.
    auto* ws = new WebSocket();
    rec.onEvent = [&](WebSocket* s, const std::string& e) {
        if (e.rfind("msg:", 0) == 0) {
            EXPECT_EQ(s, ws);
            delete s;
            // Tells the pump loop that the deletion has happened.
            ws = nullptr;
        }
    };
    ASSERT_TRUE(ws->init(rec, peer.url()));
    ASSERT_TRUE(test::pumpUntil([&] { return rec.has("open"); }));
    peer.send("one");
    peer.send("two");
    peer.close();
    ASSERT_TRUE(test::pumpUntil([&] { return ws == nullptr; }));
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "msg:one"}));
}

// Trusting the certificate is not enough: its name must match the host too. All three rows end in
// the same error event, so the last error text has to show at which stage the connection failed.
TEST_F(WebSocketTest, WssVerifiesTheCertificateAndTheHost) {
    ASSERT_TRUE(test::makeSelfSignedCertificate(m_dir));
    test::LobbyPeer tlsServer(m_dir + "cert.pem", m_dir + "key.pem");  // speaks TLS, refuses the upgrade
    const std::string url = "wss://127.0.0.1:" + std::to_string(tlsServer.port()) + "/";
    struct Case {
        std::string caFile;
        std::string url;
        std::string errorStart;
    } cases[] = {
        {"", url, "tls handshake"},              // self-signed: not trusted by the system
        {m_dir + "cert.pem", url, "handshake"},  // trusted: TLS passes, the upgrade is refused
        {m_dir + "cert.pem", "wss://localhost:" + std::to_string(tlsServer.port()) + "/",
         "tls handshake"},  // wrong name
    };
    for (auto& c : cases) {
        Recorder rec;
        WebSocket ws;
        ASSERT_TRUE(ws.init(rec, c.url, nullptr, c.caFile)) << c.url;
        ASSERT_TRUE(test::pumpUntil([&] { return rec.has("close"); })) << c.url;
        EXPECT_EQ(rec.events, (std::vector<std::string>{kFailure, "close"})) << c.caFile;
        // The text must begin with the stage and a colon. Since the match is at position 0,
        // "handshake:" does not accept "tls handshake:", and the two stages stay apart.
        EXPECT_EQ(ws.getLastError().rfind(c.errorStart + ":", 0), 0u) << ws.getLastError();
    }
}
