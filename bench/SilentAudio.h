#pragma once

#include <string>

#include "engine/audio/AudioBackend.h"

// A device that plays nothing and whose sounds end at once: the recording null backend keeps every sound
// playing, so a long run would measure its bookkeeping instead of the game.
struct SilentAudio : engine::AudioBackend {
    bool load(const std::string&) override { return true; }
    bool play(int, const std::string&, bool, float) override { return true; }
    void stop(int) override {}
    void pause(int) override {}
    void resume(int) override {}
    void setVolume(int, float) override {}
    State state(int) const override { return State::STOPPED; }
    void unloadAll() override {}
};
