/*
 * Stands in for an output device by keeping a log of plays and changing flags on them. Entries are
 * not removed when a sound stops or finishes, so the log keeps its order and still shows past
 * sounds. state() derives its answer from the flags, which is how the engine learns that a sound
 * has ended.
 */
#include <algorithm>

#include "engine/audio/AudioBackend.h"

namespace engine {

bool NullAudioBackend::fails(const std::string& fullPath) const {
    return std::find(m_failing.begin(), m_failing.end(), fullPath) != m_failing.end();
}

bool NullAudioBackend::load(const std::string& fullPath) {
    if (fails(fullPath)) return false;
    // Each path is listed once, however often it is loaded.
    if (std::find(m_loaded.begin(), m_loaded.end(), fullPath) == m_loaded.end()) m_loaded.push_back(fullPath);
    return true;
}

bool NullAudioBackend::play(int id, const std::string& fullPath, bool loop, float volume) {
    // Checked again here, so a path marked as failing after its load still refuses to play.
    if (fails(fullPath)) return false;
    Play p;
    p.id = id;
    p.path = fullPath;
    p.loop = loop;
    p.volume = volume;
    m_plays.push_back(p);
    return true;
}

NullAudioBackend::Play* NullAudioBackend::findMutable(int id) {
    // Searches from the newest entry, so if an id was played twice, the later play is the one
    // found and changed.
    for (auto it = m_plays.rbegin(); it != m_plays.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

const NullAudioBackend::Play* NullAudioBackend::find(int id) const {
    return const_cast<NullAudioBackend*>(this)->findMutable(id);
}

void NullAudioBackend::stop(int id) {
    if (Play* p = findMutable(id)) p->stopped = true;
}

void NullAudioBackend::pause(int id) {
    Play* p = findMutable(id);
    // An ended sound keeps its paused flag as it was.
    if (p && !p->stopped && !p->finished) p->paused = true;
}

void NullAudioBackend::resume(int id) {
    if (Play* p = findMutable(id)) p->paused = false;
}

void NullAudioBackend::setVolume(int id, float volume) {
    if (Play* p = findMutable(id)) p->volume = volume;
}

AudioBackend::State NullAudioBackend::state(int id) const {
    const Play* p = find(id);
    // The end flags are tested before paused, so a sound stopped while paused reports STOPPED.
    if (!p || p->stopped || p->finished) return State::STOPPED;
    return p->paused ? State::PAUSED : State::PLAYING;
}

float NullAudioBackend::volumeOf(int id) const {
    const Play* p = find(id);
    return p ? p->volume : -1.0f;
}

size_t NullAudioBackend::playingCount() const {
    return static_cast<size_t>(std::count_if(m_plays.begin(), m_plays.end(), [](const Play& p) {
        return !p.stopped && !p.finished && !p.paused;
    }));
}

bool NullAudioBackend::finish(int id) {
    Play* p = findMutable(id);
    // A paused sound may still be finished; a second call for the same id returns false.
    if (!p || p->loop || p->stopped || p->finished) return false;
    p->finished = true;
    return true;
}

}  // namespace engine
