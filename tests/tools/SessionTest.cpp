// Table sessions: a live table recorded frame by frame, replayed offline into a staged table, ends as
// the same table.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/TableSession.h"
#include "table/TableFixture.h"

using namespace tabletest;

namespace {

class SessionTest : public TableTest {};

// Plays a table live under a recorder, reads the file back, replays it twice and compares text
// summaries of the scenes. Comparing with the live table shows that the record is complete;
// comparing the two replays shows that replay is repeatable.
TEST_F(SessionTest, AReplayedSessionEndsAsTheLiveTableEnded) {
    const std::string path =
        std::string(KEL_TEST_BINARY_DIR) + "/session-" + std::to_string(getpid()) + ".jsonl";
    std::string live;
    {
        // The recorder lives only in this block, so it is destroyed before readSession opens the
        // same file.
        TableRecorder recorder(path);
        ASSERT_TRUE(recorder.ok());
        open();
        deliver(info(1, playerObject(502, 2, 1000, 1) + "," + playerObject(503, 3)));
        deliver(R"({"7":4,"5":1,"32":2})");
        deliver(R"({"7":14,"26":[12,51],"32":2,"10":300})");
        seconds(1.5f);
        deliver(R"({"7":3,"2":502,"10":900,"22":100,"23":100,"18":1,"11":[0]})");
        deliver(R"({"7":3,"2":503,"10":990,"22":10,"23":100,"18":4})");
        deliver(R"({"7":15,"36":1,"26":[3,16,29],"29":9,"11":[110]})");
        seconds(6);
        // Taken while the live scene still stands; the replays below reset the Director.
        live = TableReplay::summary(scene);
    }
    std::vector<SessionFrame> frames;
    std::string error;
    ASSERT_TRUE(readSession(path, frames, error)) << error;
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].dir, "user");
    int in = 0, out = 0;
    // Each comparison adds 1 or 0, so the two sums count the frames by direction.
    for (const SessionFrame& f : frames) {
        in += f.dir == "in";
        out += f.dir == "out";
    }
    // The block above calls deliver six times.
    EXPECT_EQ(in, 6);
    EXPECT_GE(out, 6);  // an acknowledgement for each, and what the table sent itself
    // Equal times are allowed, since several frames can fall at one moment.
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_LE(frames[i - 1].time, frames[i].time);

    // Offline, in a fresh engine: the same table, and the same again on a second run.
    std::string replayed[2];
    for (std::string& result : replayed) {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(1024, 768)));
        engine::Director::getInstance()->getView()->setDesignResolutionSize(
            1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        TableReplay replay(frames);
        ASSERT_TRUE(replay.stage());
        // Runs six seconds past the last record, as the live table ran on for seconds(6) after its
        // last delivery, so both are summed up at the same stage.
        replay.runTo(replay.end() + 6);
        EXPECT_EQ(replay.fed(), frames.size());
        result = TableReplay::summary(replay.scene());
    }
    EXPECT_EQ(replayed[0], live);
    EXPECT_EQ(replayed[1], replayed[0]);
    EXPECT_NE(live.find("\"游戏开局中\""), std::string::npos) << live;
    EXPECT_NE(live.find("remain_chips_label shown \"900\""), std::string::npos) << live;
    std::remove(path.c_str());
}

TEST_F(SessionTest, ALineThatIsNoRecordIsReportedWithItsNumber) {
    const std::string path =
        std::string(KEL_TEST_BINARY_DIR) + "/bad-session-" + std::to_string(getpid()) + ".jsonl";
    std::ofstream(path) << "{\"t\":0,\"dir\":\"in\",\"frame\":{\"7\":4}}\n{\"t\":1,\"frame\":{}}\n";
    std::vector<SessionFrame> frames;
    std::string error;
    EXPECT_FALSE(readSession(path, frames, error));
    EXPECT_NE(error.find(":2: not a session record"), std::string::npos) << error;
    std::remove(path.c_str());
}

}  // namespace
