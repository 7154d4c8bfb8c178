/*
 * Plays cached sounds on mixer channels and finds them again by the caller's id. play() gets the
 * decoded chunk, starts it on a free channel and records the pairing both ways, in m_channels and
 * m_owner. The calls that act on one sound go through channelOf(), which trusts an id only while
 * both records agree. Chunks stay cached until unloadAll() or the destructor, which halt the mixer
 * before freeing them.
 */
#include "engine/render/sdl/SdlAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

namespace {
// Rounds to the nearest mixer step, then clamps: 0.5 gives 64 of 128, and 1.5 gives 128.
int mixVolume(float v) {
    return std::clamp(int(v * MIX_MAX_VOLUME + 0.5f), 0, MIX_MAX_VOLUME);
}
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::create() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("SdlAudioBackend: no audio: %s", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    // A buffer of 1024 frames at 44100 Hz holds about 23 ms of sound.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("SdlAudioBackend: can't open the audio device: %s", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    std::unique_ptr<SdlAudioBackend> b(new SdlAudioBackend());
    // Set only once the device is open, since the destructor shuts the mixer down on this flag.
    b->m_opened = true;
    int channels = Mix_AllocateChannels(32);
    // Sized by what the mixer granted. An owner of -1 marks a channel without a sound id.
    b->m_owner.assign(size_t(channels), -1);
    b->m_playing.assign(size_t(channels), nullptr);
    return b;
}

SdlAudioBackend::~SdlAudioBackend() {
    if (!m_opened) return;
    // Channels must stop before their chunks are freed, as the mixer reads from that memory while
    // playing.
    Mix_HaltChannel(-1);
    for (auto& [path, c] : m_chunks)
        Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The cache keeps ownership of the returned chunk. A failed load is not remembered, so the next
// call tries the file again.
Mix_Chunk* SdlAudioBackend::chunk(const std::string& fullPath) {
    auto it = m_chunks.find(fullPath);
    if (it != m_chunks.end()) return it->second;
    Mix_Chunk* c = Mix_LoadWAV(fullPath.c_str());
    if (!c) {
        log("SdlAudioBackend: can't decode %s: %s", fullPath.c_str(), Mix_GetError());
        return nullptr;
    }
    m_chunks[fullPath] = c;
    return c;
}

bool SdlAudioBackend::load(const std::string& fullPath) {
    return chunk(fullPath) != nullptr;
}

// Example: id 5 played on channel 3, which finished and went to id 9. m_channels still maps 5 to
// 3, but m_owner[3] is 9, so 5 gives -1 and can't disturb the newer sound.
int SdlAudioBackend::channelOf(int id) const {
    auto it = m_channels.find(id);
    if (it == m_channels.end()) return -1;
    int ch = it->second;
    if (ch < 0 || ch >= int(m_owner.size()) || m_owner[size_t(ch)] != id) return -1;
    return ch;
}

bool SdlAudioBackend::play(int id, const std::string& fullPath, bool loop, float volume) {
    Mix_Chunk* c = chunk(fullPath);
    if (!c) return false;
    // Channel -1 asks for the first free one; the loop count is -1 for endless and 0 for a single
    // play.
    int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (ch < 0) {
        // Every channel busy: make room and try once more.
        int n = Mix_AllocateChannels(int(m_owner.size()) * 2);
        m_owner.resize(size_t(n), -1);
        m_playing.resize(size_t(n), nullptr);
        ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    }
    if (ch < 0) {
        log("SdlAudioBackend: can't play %s: %s", fullPath.c_str(), Mix_GetError());
        return false;
    }
    if (ch >= int(m_owner.size())) {
        m_owner.resize(size_t(ch) + 1, -1);
        m_playing.resize(size_t(ch) + 1, nullptr);
    }
    // A mixer channel keeps the volume of its previous sound, so it is set on every play.
    Mix_Volume(ch, mixVolume(volume));
    m_owner[size_t(ch)] = id;
    m_playing[size_t(ch)] = c;
    m_channels[id] = ch;
    return true;
}

void SdlAudioBackend::stop(int id) {
    int ch = channelOf(id);
    if (ch >= 0) {
        Mix_HaltChannel(ch);
        m_owner[size_t(ch)] = -1;
    }
    // Forgotten even when the channel has passed to another sound.
    m_channels.erase(id);
}

void SdlAudioBackend::pause(int id) {
    int ch = channelOf(id);
    if (ch < 0) return;
    // SDL_mixer records a pause as the tick count it happened at, so a pause within the first millisecond
    // after SDL started (tick 0) would read as no pause at all.
    while (SDL_GetTicks() == 0)
        SDL_Delay(1);
    Mix_Pause(ch);
}

void SdlAudioBackend::resume(int id) {
    int ch = channelOf(id);
    if (ch >= 0) Mix_Resume(ch);
}

void SdlAudioBackend::setVolume(int id, float volume) {
    int ch = channelOf(id);
    if (ch >= 0) Mix_Volume(ch, mixVolume(volume));
}

AudioBackend::State SdlAudioBackend::state(int id) const {
    int ch = channelOf(id);
    // The mixer counts a paused channel as playing, so this test catches only finished sounds and
    // the pause is checked after it.
    if (ch < 0 || !Mix_Playing(ch)) return State::STOPPED;
    return Mix_Paused(ch) ? State::PAUSED : State::PLAYING;
}

// The device and its channels stay open, so sounds can be loaded and played again afterwards.
void SdlAudioBackend::unloadAll() {
    Mix_HaltChannel(-1);
    for (auto& [path, c] : m_chunks)
        Mix_FreeChunk(c);
    m_chunks.clear();
    m_channels.clear();
    std::fill(m_owner.begin(), m_owner.end(), -1);
    std::fill(m_playing.begin(), m_playing.end(), nullptr);
}

}  // namespace engine
