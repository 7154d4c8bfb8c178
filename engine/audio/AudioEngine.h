#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;

// Sound playback by id. play2d returns an id >= 0, or -1 on failure (missing file). Several sounds may
// play at once. Stopping a finished or invalid id does nothing. Ids start at 1 and are never reused.
// pauseAll/resumeAll (background / foreground) also pause and resume the SimpleAudioEngine's music and
// effects; the other calls reach only the sounds started by play2d.
class AudioEngine {
  public:
    enum class AudioState { ERROR = -1, INITIALIZING, PLAYING, PAUSED };
    static constexpr int INVALID_AUDIO_ID = -1;

    static int play2d(const std::string& path, bool loop = false, float volume = 1.0f);
    static void stop(int id);
    static void stopAll();
    static void pause(int id);
    static void resume(int id);
    static void pauseAll();
    static void resumeAll();
    static void setVolume(int id, float volume);
    static float getVolume(int id);
    static bool isLoop(int id);
    static AudioState getState(int id);
    static void uncacheAll();

    // The backend does the real output (null by default); the engine owns it.
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    static AudioBackend* getBackend();
};

// Effects at full gain and one background music, independent of the AudioEngine volumes.
class SimpleAudioEngine {
  public:
    static SimpleAudioEngine* getInstance();
    void playBackgroundMusic(const std::string& path, bool loop = false);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // The effect's id, or 0 when the file can't be played.
    unsigned playEffect(const std::string& path, bool loop = false);
    void stopAllEffects();
};

}  // namespace engine
