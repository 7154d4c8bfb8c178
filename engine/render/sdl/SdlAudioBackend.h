#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

// AudioBackend on SDL_mixer. Every sound, effect or music, is decoded once into memory (WAV, OGG, MP3 and
// the other formats SDL_mixer recognises by content) and played on a mixer channel of its own, so any
// number of sounds mix with their own volume, loop, pause and resume. A channel that finished, or was
// taken over by a later sound, reports the earlier id as STOPPED.
class SdlAudioBackend : public AudioBackend {
  public:
    // Opens the audio device; null (logged) when there is none (SDL_AUDIODRIVER=dummy gives a silent one).
    static std::unique_ptr<SdlAudioBackend> create();
    ~SdlAudioBackend() override;

    bool load(const std::string& fullPath) override;
    bool play(int id, const std::string& fullPath, bool loop, float volume) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int id, float volume) override;
    State state(int id) const override;
    void unloadAll() override;

    size_t loadedCount() const { return m_chunks.size(); }

  private:
    SdlAudioBackend() = default;
    Mix_Chunk* chunk(const std::string& fullPath);
    int channelOf(int id) const;

    std::map<std::string, Mix_Chunk*> m_chunks;
    std::map<int, int> m_channels;      // sound id -> channel
    std::vector<int> m_owner;           // channel -> sound id playing there
    std::vector<Mix_Chunk*> m_playing;  // channel -> chunk last started there
    bool m_opened = false;
};

}  // namespace engine
