#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <map>

#include "engine/audio/AudioBackend.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

// Both players share one backend and one id space (ids start at 1 and are never reused, so a stale id held
// by a caller can't reach a newer sound). The AudioEngine calls by id reach only its own sounds; the simple
// player keeps its music and effects apart. pauseAll/resumeAll (entering background / foreground) cover the
// sounds of both players, so nothing keeps playing while the application is in the background.

namespace engine {

namespace {

struct Sound {
    std::string path;
    bool loop = false;
    float volume = 1.0f;
    bool simple = false;  // owned by SimpleAudioEngine
};

struct Audio {
    std::unique_ptr<AudioBackend> backend{new NullAudioBackend};
    std::map<int, Sound> sounds;
    int nextId = 1;
    int musicId = -1;  // simple player's background music
    // Where each sound played was found: a game plays the same few sounds on almost every message, and
    // looking one up is a system call per search path.
    FileUtils::Memo found;
};

Audio& audio() {
    // Allocated once and not deleted, so it can still be used while other static objects are being
    // destroyed.
    static Audio* a = new Audio;
    return *a;
}

float clampVolume(float v) {
    // Written as a negated comparison because every comparison with NaN is false. So -0.2 gives 0,
    // 1.5 gives 1 and 0.4 passes unchanged.
    if (!(v >= 0.0f)) return 0.0f;  // NaN too
    return v > 1.0f ? 1.0f : v;
}

// The sound of a live id, or nullptr; forgets ids whose sound has ended.
Sound* live(int id, bool simple) {
    Audio& a = audio();
    auto it = a.sounds.find(id);
    if (it == a.sounds.end()) return nullptr;
    if (a.backend->state(id) == AudioBackend::State::STOPPED) {
        a.sounds.erase(it);
        return nullptr;
    }
    // An id owned by the other player looks unknown to the caller, but its record stays. An ended
    // sound was dropped above whoever owned it.
    return it->second.simple == simple ? &it->second : nullptr;
}

void prune() {
    Audio& a = audio();
    for (auto it = a.sounds.begin(); it != a.sounds.end();) {
        if (a.backend->state(it->first) == AudioBackend::State::STOPPED)
            it = a.sounds.erase(it);
        else
            ++it;
    }
}

int start(const std::string& path, bool loop, float volume, bool simple) {
    Audio& a = audio();
    const std::string full = a.found.get(
        path, [](const std::string& name) { return FileUtils::getInstance()->fullPathOfFile(name); });
    if (full.empty()) {
        log("AudioEngine: can't find sound file %s", path.c_str());
        return AudioEngine::INVALID_AUDIO_ID;
    }
    if (!a.backend->load(full)) {
        log("AudioEngine: can't load sound file %s", full.c_str());
        return AudioEngine::INVALID_AUDIO_ID;
    }
    prune();
    int id = a.nextId++;
    if (a.nextId < 1) a.nextId = 1;
    volume = clampVolume(volume);
    if (!a.backend->play(id, full, loop, volume)) {
        log("AudioEngine: can't play sound file %s", full.c_str());
        return AudioEngine::INVALID_AUDIO_ID;
    }
    Sound s;
    s.path = full;
    s.loop = loop;
    s.volume = volume;
    s.simple = simple;
    a.sounds[id] = s;
    return id;
}

// Tells the backend first, then forgets the id. It erases from the table, so it must not be called
// while iterating over it.
void stopSound(int id) {
    audio().backend->stop(id);
    audio().sounds.erase(id);
}

}  // namespace

int AudioEngine::play2d(const std::string& path, bool loop, float volume) {
    return start(path, loop, volume, false);
}

void AudioEngine::stop(int id) {
    if (live(id, false)) stopSound(id);
}

void AudioEngine::stopAll() {
    prune();
    // The ids are gathered first because stopSound() erases entries and would invalidate the
    // iterator of a running loop.
    std::vector<int> ids;
    for (auto& kv : audio().sounds)
        if (!kv.second.simple) ids.push_back(kv.first);
    for (int id : ids)
        stopSound(id);
}

void AudioEngine::pause(int id) {
    if (live(id, false)) audio().backend->pause(id);
}

void AudioEngine::resume(int id) {
    if (live(id, false)) audio().backend->resume(id);
}

void AudioEngine::pauseAll() {
    prune();
    for (auto& kv : audio().sounds)
        audio().backend->pause(kv.first);
}

void AudioEngine::resumeAll() {
    prune();
    // Only paused sounds get the call; those already playing are left untouched.
    for (auto& kv : audio().sounds)
        if (audio().backend->state(kv.first) == AudioBackend::State::PAUSED)
            audio().backend->resume(kv.first);
}

void AudioEngine::setVolume(int id, float volume) {
    if (Sound* s = live(id, false)) {
        s->volume = clampVolume(volume);
        audio().backend->setVolume(id, s->volume);
    }
}

float AudioEngine::getVolume(int id) {
    Sound* s = live(id, false);
    // The answer comes from the record, not the backend. An ended or unknown id gives 0, the same
    // as a muted sound.
    return s ? s->volume : 0.0f;
}

bool AudioEngine::isLoop(int id) {
    Sound* s = live(id, false);
    return s && s->loop;
}

AudioEngine::AudioState AudioEngine::getState(int id) {
    // Once live() accepts the id, the backend has just reported it as not stopped, so anything not
    // paused counts as playing. Ids belonging to the simple player also give ERROR.
    if (!live(id, false)) return AudioState::ERROR;
    return audio().backend->state(id) == AudioBackend::State::PAUSED ? AudioState::PAUSED
                                                                     : AudioState::PLAYING;
}

void AudioEngine::uncacheAll() {
    audio().backend->unloadAll();
}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    Audio& a = audio();
    // Sounds must be stopped on the old backend before it is replaced, since the new one knows
    // none of their ids. nextId is not reset, so an id from before the switch does not match a
    // sound started after it. A null argument installs a NullAudioBackend, so the backend pointer
    // is not left empty.
    for (auto& kv : a.sounds)
        a.backend->stop(kv.first);
    a.sounds.clear();
    a.musicId = -1;
    a.backend = backend ? std::move(backend) : std::unique_ptr<AudioBackend>(new NullAudioBackend);
}

AudioBackend* AudioEngine::getBackend() {
    return audio().backend.get();
}

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    static SimpleAudioEngine* instance = new SimpleAudioEngine();
    return instance;
}

void SimpleAudioEngine::playBackgroundMusic(const std::string& path, bool loop) {
    Audio& a = audio();
    // The old music stops before the new file is tried. If start() then fails, musicId becomes -1
    // and no music plays.
    if (a.musicId >= 0 && live(a.musicId, true)) stopSound(a.musicId);
    a.musicId = start(path, loop, 1.0f, true);
}

void SimpleAudioEngine::stopBackgroundMusic() {
    Audio& a = audio();
    if (a.musicId >= 0 && live(a.musicId, true)) stopSound(a.musicId);
    // Cleared even when the music had already ended by itself.
    a.musicId = -1;
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    Audio& a = audio();
    if (a.musicId >= 0 && live(a.musicId, true)) a.backend->pause(a.musicId);
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    Audio& a = audio();
    if (a.musicId >= 0 && live(a.musicId, true)) a.backend->resume(a.musicId);
}

bool SimpleAudioEngine::isBackgroundMusicPlaying() const {
    Audio& a = audio();
    // Paused music counts as not playing, although its id is still live.
    return a.musicId >= 0 && live(a.musicId, true) &&
           a.backend->state(a.musicId) == AudioBackend::State::PLAYING;
}

unsigned SimpleAudioEngine::playEffect(const std::string& path, bool loop) {
    int id = start(path, loop, 1.0f, true);
    // Maps the failure value -1 to 0, which is free to mean failure because ids start at 1.
    return id < 0 ? 0u : static_cast<unsigned>(id);
}

void SimpleAudioEngine::stopAllEffects() {
    Audio& a = audio();
    prune();
    std::vector<int> ids;
    for (auto& kv : a.sounds)
        if (kv.second.simple && kv.first != a.musicId) ids.push_back(kv.first);
    for (int id : ids)
        stopSound(id);
}

}  // namespace engine
