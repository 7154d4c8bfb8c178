// The table's own socket against a game server on loopback: frames reach the table from it, parsed once,
// with the text they came as; both directions pass the frame tap; frames that are no JSON object report
// their state; deleting the socket from its own callback is safe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "support/GamePeer.h"
#include "support/LogCapture.h"
#include "support/MainLoop.h"
#include "table/TableSocket.h"

namespace {

using table::TableSocket;

struct SocketRun {
    std::vector<int> states;
    std::vector<std::string> texts;  // as the frame callback received them
    std::vector<int> types;          // member "7" of the parsed documents
    std::unique_ptr<TableSocket> socket;

    SocketRun() {
        socket = std::make_unique<TableSocket>(
            [this](int state) { states.push_back(state); },
            [this](const rapidjson::Document& frame, const std::string& text) {
                texts.push_back(text);
                types.push_back(frame.HasMember("7") && frame["7"].IsInt() ? frame["7"].GetInt() : -1);
            });
    }
};

class TableSocketTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::Director::getInstance()->reset(); }
    void TearDown() override {
        TableSocket::setFrameTap(nullptr);
        engine::Director::getInstance()->reset();
    }
    test::GamePeer peer;
};

TEST_F(TableSocketTest, FramesComeParsedWithTheirTextAndPassTheTap) {
    std::vector<std::string> tapped;
    TableSocket::setFrameTap([&](bool outbound, const std::string& text) {
        tapped.push_back((outbound ? "out " : "in ") + text);
    });
    test::LogCapture log;
    log.start();
    SocketRun run;
    ASSERT_TRUE(run.socket->open(peer.url("/game")));
    ASSERT_TRUE(test::pumpUntil([&] { return !run.states.empty(); }));
    EXPECT_EQ(run.states, std::vector<int>{1});

    const std::string frame = R"({"7":3, "1":12})";  // the blank shows the text is not written again
    peer.send(frame);
    peer.send("not json");
    peer.send("[1,2]");
    ASSERT_TRUE(test::pumpUntil([&] { return run.states.size() == 3; }));
    EXPECT_EQ(run.texts, std::vector<std::string>{frame});
    EXPECT_EQ(run.types, std::vector<int>{3});
    EXPECT_EQ(run.states, (std::vector<int>{1, 4, 5}));
    EXPECT_TRUE(log.logged("invalid json object"));
    EXPECT_EQ(log.count(frame), 0u);  // the socket itself logs no frame: the table's receiver does, once

    run.socket->send(R"({"7":22,"1":12})");
    ASSERT_TRUE(peer.waitForFrames(1));
    EXPECT_EQ(peer.frames().at(0), R"({"7":22,"1":12})");
    EXPECT_EQ(tapped,
              (std::vector<std::string>{"in " + frame, "in not json", "in [1,2]", R"(out {"7":22,"1":12})"}));
    log.stop();
}

TEST_F(TableSocketTest, ClosedSocketsSendNothingAndABadAddressIsRefused) {
    SocketRun bad;
    EXPECT_FALSE(bad.socket->open("game.example:8080/x"));
    bad.socket->send("{}");  // not open: nothing happens

    SocketRun run;
    ASSERT_TRUE(run.socket->open(peer.url("/game")));
    ASSERT_TRUE(test::pumpUntil([&] { return run.states.size() == 1; }));
    run.socket->close();
    ASSERT_TRUE(test::pumpUntil([&] { return run.states.size() == 2; }));
    EXPECT_EQ(run.states, (std::vector<int>{1, 2}));
    run.socket->send("{}");
    test::pumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(peer.frameCount(), 0u);
}

// The table leaving from inside a frame handler deletes its socket; nothing more is delivered.
TEST_F(TableSocketTest, DeletedFromItsOwnFrameCallback) {
    std::vector<std::string> seen;
    std::unique_ptr<TableSocket> socket;
    socket = std::make_unique<TableSocket>([](int) {},
                                           [&](const rapidjson::Document&, const std::string& text) {
                                               seen.push_back(text);
                                               socket.reset();
                                           });
    ASSERT_TRUE(socket->open(peer.url("/game")));
    ASSERT_TRUE(peer.waitForConnections(1));
    peer.send(R"({"7":1})");
    peer.send(R"({"7":2})");
    ASSERT_TRUE(test::pumpUntil([&] { return !socket; }));
    test::pumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(seen, std::vector<std::string>{R"({"7":1})"});
}

}  // namespace
