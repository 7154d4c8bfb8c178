/*
 * Decodes a GIF into one texture per frame and plays them by swapping the sprite's texture.
 * Loading fills two parallel lists, textures and delays, plus the total length of a round. While
 * the sprite is on the stage, a scheduled callback adds up time and moves the current index on.
 * Leaving the stage stops the callback but keeps the index and elapsed time, so playback resumes
 * where it stopped.
 */
#include "engine/scene/GifSprite.h"

#include <cmath>

#include "engine/assets/GifDecoder.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {
const char* const kUpdateKey = "GifSprite.update";
}

GifSprite* GifSprite::create(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    std::vector<unsigned char> data =
        full.empty() ? std::vector<unsigned char>() : FileUtils::getInstance()->getDataFromFile(full);
    if (data.empty()) {
        log("GifSprite: cannot read %s", path.c_str());
        return nullptr;
    }
    GifSprite* sprite = createWithData(data.data(), data.size());
    if (!sprite) {
        log("GifSprite: %s is not a readable GIF", path.c_str());
        return nullptr;
    }
    // Set after loading, so a sprite made straight from bytes has an empty path.
    sprite->m_path = full;
    return sprite;
}

GifSprite* GifSprite::createWithData(const unsigned char* data, size_t length) {
    auto* sprite = new GifSprite();
    if (!sprite->init() || !sprite->initWithData(data, length)) {
        // A sprite that failed to load has not been handed to autorelease yet, so it is deleted
        // directly.
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

bool GifSprite::initWithData(const unsigned char* data, size_t length) {
    GifImage image;
    if (!decodeGif(data, length, image)) return false;
    for (GifImage::Frame& frame : image.frames) {
        // The pixels are moved out of the decoded image, which is discarded when this method
        // returns.
        m_frames.emplace_back(Texture2D::createWithPixels(std::move(frame.rgba), image.width, image.height));
        m_delays.push_back(frame.delay);
        m_cycle += frame.delay;
    }
    setTexture(m_frames[0].get());
    return true;
}

void GifSprite::onEnter() {
    Sprite::onEnter();
    // A single picture needs no timer. The key lets onExit cancel this same callback.
    if (m_frames.size() > 1) schedule([this](float dt) { update(dt); }, 0.0f, kUpdateKey);
}

void GifSprite::onExit() {
    unschedule(kUpdateKey);
    Sprite::onExit();
}

void GifSprite::update(float dt) {
    if (m_frames.size() < 2) return;
    m_elapsed += dt;
    // A long frame step (a stall) may pass several frames at once; whole rounds are skipped.
    if (m_elapsed >= m_cycle) m_elapsed = std::fmod(m_elapsed, m_cycle);
    // m_elapsed counts from the start of the current frame, and a whole round ends on that same
    // frame, so dropping rounds keeps the position right. With delays 0.1, 0.2 and 0.3, frame 1
    // and 1.45 elapsed, the remainder is 0.25; taking off 0.2 leaves frame 2 with 0.05.
    while (m_elapsed >= m_delays[m_current]) {
        m_elapsed -= m_delays[m_current];
        m_current = (m_current + 1) % m_frames.size();
    }
    setTexture(m_frames[m_current].get());
}

void GifSprite::setCurrentFrame(size_t index) {
    if (index >= m_frames.size()) return;
    m_current = index;
    m_elapsed = 0;
    setTexture(m_frames[m_current].get());
}

}  // namespace engine
