#pragma once

#include <string>
#include <vector>

namespace engine {

// Output device for AudioEngine and SimpleAudioEngine. The engine chooses the sound ids and resolves paths
// through FileUtils; a backend only plays full paths under the ids it is given. Volumes are 0..1.
class AudioBackend {
  public:
    enum class State { PLAYING, PAUSED, STOPPED };  // STOPPED: ended by itself, stopped, or unknown

    virtual ~AudioBackend() = default;
    // Opens and decodes a sound (may cache it); false when the file can't be used.
    virtual bool load(const std::string& fullPath) = 0;
    virtual bool play(int id, const std::string& fullPath, bool loop, float volume) = 0;
    virtual void stop(int id) = 0;
    virtual void pause(int id) = 0;
    virtual void resume(int id) = 0;
    virtual void setVolume(int id, float volume) = 0;
    virtual State state(int id) const = 0;
    // Drops every cached decoded sound.
    virtual void unloadAll() = 0;
};

// Plays nothing and records everything, so tests can assert on what would be heard. Sounds never end by
// themselves: a test ends a non-looping one with finish(id).
class NullAudioBackend : public AudioBackend {
  public:
    struct Play {
        int id = -1;
        std::string path;  // full path
        bool loop = false;
        float volume = 1.0f;
        bool paused = false;
        bool stopped = false;   // stopped by the engine
        bool finished = false;  // reached its end (finish())
    };

    bool load(const std::string& fullPath) override;
    bool play(int id, const std::string& fullPath, bool loop, float volume) override;
    void stop(int id) override;
    void pause(int id) override;
    void resume(int id) override;
    void setVolume(int id, float volume) override;
    State state(int id) const override;
    void unloadAll() override { m_loaded.clear(); }

    // Inspection. plays() is every play in order, with its current state.
    const std::vector<Play>& plays() const { return m_plays; }
    const Play* find(int id) const;
    bool isPlaying(int id) const { return state(id) == State::PLAYING; }
    bool isPaused(int id) const { return state(id) == State::PAUSED; }
    float volumeOf(int id) const;  // -1 for an id never played
    size_t playingCount() const;   // playing, paused ones excluded
    const std::vector<std::string>& loaded() const { return m_loaded; }
    // Ends a non-looping sound as if it reached its end; false for a looping, stopped or unknown id.
    bool finish(int id);
    // Makes load() and play() fail for a full path (an undecodable file).
    void failPath(const std::string& fullPath) { m_failing.push_back(fullPath); }

  private:
    Play* findMutable(int id);
    bool fails(const std::string& fullPath) const;
    std::vector<Play> m_plays;
    std::vector<std::string> m_loaded;
    std::vector<std::string> m_failing;
};

}  // namespace engine
