// The SDL backends with no display: the offscreen surface renderer and the SDL_mixer audio backend under
// the dummy audio driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/render/sdl/SdlAudioBackend.h"
#include "engine/render/sdl/SdlRenderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Writes a mono 16-bit PCM WAV of a 440 Hz sine and returns its path; the stream closes on return,
// so the caller can load the file at once. The header fields go out in the host's byte order,
// which matches WAV on little-endian machines. For 0.5 s, n is 11025 samples, or 22050 data bytes.
std::string writeTone(const std::string& name, float seconds) {
    std::string path = std::string(KEL_TEST_BINARY_DIR) + "/" + name;
    const int rate = 22050;
    int n = int(seconds * rate);
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 header bytes plus two bytes per sample, so
    // 22086 for the half-second tone.
    u32(36 + n * 2);
    f.write("WAVEfmt ", 8);
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f.write("data", 4);
    u32(n * 2);
    for (int i = 0; i < n; ++i)
        u16(uint16_t(int16_t(8000 * std::sin(i * 2 * 3.14159 * 440 / rate))));
    return path;
}

TEST(SdlRendererTest, OffscreenSurfaceNeedsNoDisplayAndSavesPng) {
    Director::getInstance()->reset();
    Director::getInstance()->setView(new View(Size(64, 48)));
    auto r = SdlRenderer::createOffscreen(64, 48);
    ASSERT_TRUE(r);
    auto* scene = Scene::create();
    // The layer covers 32 of the 64 columns, so one frame shows both drawn and cleared pixels.
    auto* red = LayerColor::create(Color4B(255, 0, 0, 255), 32, 48);
    scene->addChild(red);
    Director::getInstance()->setRenderer(r.get());
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->mainLoop(1.0f / 60);
    SDL_Surface* s = r->getSurface();
    // Rows are stepped by the surface's pitch, which may be more than 64 * 4 bytes.
    auto* px = static_cast<uint8_t*>(s->pixels);
    EXPECT_EQ(px[24 * s->pitch + 10 * 4], 255);  // left half red
    EXPECT_EQ(px[24 * s->pitch + 50 * 4], 0);    // right half the clear colour
    std::string png = std::string(KEL_TEST_BINARY_DIR) + "/sdl_offscreen.png";
    // A picture left by an earlier run would let the size check pass without a new save.
    std::filesystem::remove(png);
    EXPECT_TRUE(r->savePng(png));
    EXPECT_GT(std::filesystem::file_size(png), 50u);
    // The Director was given a bare pointer, while r frees the renderer at the end of the test, so
    // it is detached first.
    Director::getInstance()->setRenderer(nullptr);
    Director::getInstance()->reset();
}

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its audio driver from the environment when audio is initialised, so this must
        // come before create().
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        backend = SdlAudioBackend::create();
        ASSERT_TRUE(backend);
    }
    std::unique_ptr<SdlAudioBackend> backend;
};

TEST_F(SdlAudioTest, PlaysPausesResumesStopsAndEnds) {
    std::string loop = writeTone("loop.wav", 0.5f), blip = writeTone("blip.mp3", 0.05f);
    EXPECT_TRUE(backend->load(loop));
    EXPECT_FALSE(backend->load(std::string(KEL_TEST_BINARY_DIR) + "/missing.wav"));
    ASSERT_TRUE(backend->play(1, loop, true, 0.5f));
    EXPECT_EQ(backend->state(1), AudioBackend::State::PLAYING);
    backend->pause(1);
    EXPECT_EQ(backend->state(1), AudioBackend::State::PAUSED);
    backend->resume(1);
    backend->setVolume(1, 0.2f);
    EXPECT_EQ(backend->state(1), AudioBackend::State::PLAYING);
    // A WAV named .mp3 (as the sound pack ships them) is recognised by its content.
    ASSERT_TRUE(backend->play(2, blip, false, 1.0f));
    // Playback ends in its own time, so the state is polled; the deadline turns a sound that never
    // ends into a failed expectation instead of a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (backend->state(2) != AudioBackend::State::STOPPED && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(backend->state(2), AudioBackend::State::STOPPED);
    EXPECT_EQ(backend->state(1), AudioBackend::State::PLAYING);  // the loop goes on
    backend->stop(1);
    EXPECT_EQ(backend->state(1), AudioBackend::State::STOPPED);
    // An id that was never played reads as STOPPED, the same as a finished one.
    EXPECT_EQ(backend->state(99), AudioBackend::State::STOPPED);
    backend->unloadAll();
    EXPECT_EQ(backend->loadedCount(), 0u);
}

TEST_F(SdlAudioTest, DrivesTheAudioEngine) {
    std::string loop = writeTone("engine_loop.wav", 0.5f);
    // Ownership moves to the engine and leaves the fixture's pointer null, so from here the test
    // goes through AudioEngine alone.
    AudioEngine::setBackend(std::move(backend));
    int id = AudioEngine::play2d(loop, true, 0.7f);
    ASSERT_GE(id, 1);
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PLAYING);
    AudioEngine::pauseAll();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PAUSED);
    AudioEngine::resumeAll();
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PLAYING);
    AudioEngine::stopAll();
    // The engine's backend is static state, so it is taken out again for the tests that follow in
    // this process.
    AudioEngine::setBackend(nullptr);
}

}  // namespace
