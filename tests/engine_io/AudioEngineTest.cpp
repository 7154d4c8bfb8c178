/*
 * Exercises AudioEngine and SimpleAudioEngine on top of a NullAudioBackend and reads the results
 * back from it. A test plays files from a temporary resource tree by relative name, then looks the
 * play up in the backend, by order in plays() or by the returned id. The fixture installs the
 * backend, resource root and search paths before each test. These belong to process-wide objects,
 * so TearDown resets them before the next test starts.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

using engine::AudioEngine;
using engine::NullAudioBackend;
using engine::SimpleAudioEngine;

namespace {

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Ownership passes to the engine through the unique_ptr. The raw pointer is kept for
        // queries only: it must not be deleted here, nor used after TearDown replaces the backend.
        backend = new NullAudioBackend;
        AudioEngine::setBackend(std::unique_ptr<engine::AudioBackend>(backend));
        fu->setResourceRoot(dir.path());
        fu->setSearchPaths({"game_resources", "main_resources"});
        // The two sounds lie in different search folders, so playing both shows that the lookup
        // goes past the first folder. The three bytes of content are enough for a play to succeed
        // here.
        click = dir.put("main_resources/sound/click.mp3", "ID3");
        music = dir.put("game_resources/sound/bg.mp3", "ID3");
    }
    void TearDown() override {
        // Runs while dir still exists. FileUtils outlives the fixture, so it must not go on
        // pointing at a directory that dir's destructor is about to remove.
        AudioEngine::setBackend(nullptr);
        fu->setResourceRoot("");
        fu->setSearchPaths({});
    }
    engine::FileUtils* fu = engine::FileUtils::getInstance();
    TempDir dir;
    NullAudioBackend* backend = nullptr;
    std::string click, music;
};

TEST_F(AudioTest, PlayRecordsResolvedPathLoopAndVolume) {
    int a = AudioEngine::play2d("sound/click.mp3", false, 0.5f);
    int b = AudioEngine::play2d("sound/bg.mp3", true, 2.0f);  // clamped
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    ASSERT_EQ(backend->plays().size(), 2u);
    EXPECT_EQ(backend->plays()[0].path, click);
    EXPECT_FALSE(backend->plays()[0].loop);
    EXPECT_FLOAT_EQ(backend->volumeOf(a), 0.5f);
    EXPECT_EQ(backend->plays()[1].path, music);
    EXPECT_TRUE(AudioEngine::isLoop(b));
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(b), 1.0f);
    EXPECT_EQ(backend->playingCount(), 2u);

    AudioEngine::setVolume(b, 0.0f);  // applies at once
    EXPECT_FLOAT_EQ(backend->volumeOf(b), 0.0f);
    EXPECT_EQ(AudioEngine::getState(a), AudioEngine::AudioState::PLAYING);
}

// Where a sound was found is remembered until FileUtils may resolve it differently: a write through it, a
// change of search paths. A sound not found is looked for again on the next play.
TEST_F(AudioTest, SoundsAreFoundAgainWhenTheFilesOrSearchPathsChange) {
    // Gives the path of the newest play, or an empty string when play2d fails. Without that check
    // a failed play would report the record of the one before it.
    auto playedFrom = [&](const char* name) {
        return AudioEngine::play2d(name) >= 0 ? backend->plays().back().path : std::string();
    };
    EXPECT_EQ(playedFrom("sound/click.mp3"), click);
    EXPECT_EQ(playedFrom("sound/click.mp3"), click);
    // game_resources comes first in the search order, so a file here hides the one of the same
    // relative name in main_resources. Its sound folder already exists because SetUp put bg.mp3
    // there.
    const std::string shadow = dir.path() + "game_resources/sound/click.mp3";
    // Written through FileUtils and not with dir.put, since it is a write through FileUtils that
    // must make the remembered location of click.mp3 be dropped.
    ASSERT_TRUE(fu->writeStringToFile("ID3", shadow));
    EXPECT_EQ(playedFrom("sound/click.mp3"), shadow);
    fu->setSearchPaths({"main_resources"});
    EXPECT_EQ(playedFrom("sound/click.mp3"), click);

    EXPECT_EQ(playedFrom("sound/late.mp3"), "");
    const std::string late = dir.put("main_resources/sound/late.mp3", "ID3");
    EXPECT_EQ(playedFrom("sound/late.mp3"), late);
}

TEST_F(AudioTest, FinishedAndInvalidIdsAreIgnored) {
    int a = AudioEngine::play2d("sound/click.mp3");
    int loop = AudioEngine::play2d("sound/bg.mp3", true);
    EXPECT_FALSE(backend->finish(loop));  // a loop never ends by itself
    EXPECT_TRUE(backend->finish(a));
    // An id whose sound has ended reports ERROR, so callers cannot tell it from an id that never
    // existed.
    EXPECT_EQ(AudioEngine::getState(a), AudioEngine::AudioState::ERROR);
    AudioEngine::stop(a);  // finished: nothing happens
    AudioEngine::stop(-1);
    AudioEngine::stop(12345);
    AudioEngine::setVolume(a, 0.3f);
    // Still the default volume of play2d: the 0.3 sent after the end was not applied.
    EXPECT_FLOAT_EQ(backend->volumeOf(a), 1.0f);
    // A natural end and a stop are recorded differently. If stop(a) had reached the backend, this
    // flag would be true.
    EXPECT_FALSE(backend->find(a)->stopped);
    EXPECT_TRUE(backend->isPlaying(loop));
    AudioEngine::stop(loop);
    EXPECT_TRUE(backend->find(loop)->stopped);
    AudioEngine::stop(loop);  // twice is harmless
}

TEST_F(AudioTest, MissingOrUndecodableFileGivesMinusOneAndALogLine) {
    std::vector<std::string> lines;
    auto old = engine::setLogHook([&](const std::string& l) { lines.push_back(l); });
    EXPECT_EQ(AudioEngine::play2d("sound/none.mp3"), -1);
    EXPECT_EQ(AudioEngine::play2d(""), -1);
    EXPECT_EQ(AudioEngine::play2d("../outside.mp3"), -1);
    // click.mp3 exists and resolves, so this play can fail only in the backend, unlike the three
    // lookups above.
    backend->failPath(click);
    EXPECT_EQ(AudioEngine::play2d("sound/click.mp3"), -1);
    // The simple player returns unsigned ids, so its failure value is 0 where AudioEngine gives
    // -1.
    EXPECT_EQ(SimpleAudioEngine::getInstance()->playEffect("sound/none.mp3"), 0u);
    // The hook refers to the local vector, so it is put back before any ASSERT that could leave
    // the test early.
    engine::setLogHook(old);
    EXPECT_TRUE(backend->plays().empty());
    // Five plays failed, and each owes at least one line.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_NE(lines[0].find("sound/none.mp3"), std::string::npos);
}

TEST_F(AudioTest, PauseAllCoversBothPlayersAndResumeAllResumes) {
    auto* simple = SimpleAudioEngine::getInstance();
    int a = AudioEngine::play2d("sound/click.mp3", true);
    simple->playBackgroundMusic("sound/bg.mp3", false);
    unsigned fx = simple->playEffect("sound/click.mp3");
    ASSERT_GT(fx, 0u);
    // The id of the music is read from the backend: it was the second play, after a at index 0 and
    // before the effect at index 2.
    int musicId = backend->plays()[1].id;
    EXPECT_TRUE(simple->isBackgroundMusicPlaying());

    AudioEngine::pauseAll();
    EXPECT_TRUE(backend->isPaused(a));
    EXPECT_TRUE(backend->isPaused(musicId));
    EXPECT_TRUE(backend->isPaused(static_cast<int>(fx)));
    EXPECT_EQ(AudioEngine::getState(a), AudioEngine::AudioState::PAUSED);
    EXPECT_FALSE(simple->isBackgroundMusicPlaying());
    AudioEngine::resumeAll();
    // The three are the engine's own sound, the music and the effect.
    EXPECT_EQ(backend->playingCount(), 3u);
    EXPECT_TRUE(simple->isBackgroundMusicPlaying());

    // The engine's per-id and stop-all calls leave the simple player alone.
    AudioEngine::stop(musicId);
    AudioEngine::stopAll();
    EXPECT_TRUE(backend->find(a)->stopped);
    EXPECT_TRUE(backend->isPlaying(musicId));
    EXPECT_TRUE(backend->isPlaying(static_cast<int>(fx)));
}

TEST_F(AudioTest, SimplePlayerReplacesMusicAtFullGain) {
    auto* simple = SimpleAudioEngine::getInstance();
    simple->stopBackgroundMusic();  // nothing playing: harmless
    simple->playBackgroundMusic("sound/bg.mp3");
    simple->playBackgroundMusic("sound/click.mp3");
    ASSERT_EQ(backend->plays().size(), 2u);
    EXPECT_TRUE(backend->plays()[0].stopped);
    EXPECT_FALSE(backend->plays()[1].loop);
    EXPECT_FLOAT_EQ(backend->plays()[1].volume, 1.0f);
    EXPECT_EQ(backend->playingCount(), 1u);
    simple->pauseBackgroundMusic();
    EXPECT_FALSE(simple->isBackgroundMusicPlaying());
    simple->resumeBackgroundMusic();
    EXPECT_TRUE(simple->isBackgroundMusicPlaying());

    unsigned e1 = simple->playEffect("sound/click.mp3");
    unsigned e2 = simple->playEffect("sound/click.mp3", true);
    // Stops the single and the looping effect alike but must not touch the music, which is checked
    // two lines further on.
    simple->stopAllEffects();
    EXPECT_TRUE(backend->find(static_cast<int>(e1))->stopped);
    EXPECT_TRUE(backend->find(static_cast<int>(e2))->stopped);
    EXPECT_TRUE(simple->isBackgroundMusicPlaying());
    simple->stopBackgroundMusic();
    EXPECT_EQ(backend->playingCount(), 0u);
}

}  // namespace
