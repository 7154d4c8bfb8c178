/*
 * Keeps the texture, region, rotation and trim offset that describe what a sprite shows. Files,
 * textures and sprite frames come in by different routes, but they all end in the three-argument
 * setTextureRect, which sets the content size and the position of the trimmed image. That method
 * reads m_unflippedOffset, so callers that change the offset must do so first. Init methods report
 * failure by returning false, while most setters leave the sprite as it was when given something
 * unusable.
 */
#include "engine/scene/Sprite.h"

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"

namespace engine {

namespace {
// A failed init deletes the object at once and gives the caller null. Only an initialised object
// is handed to the autorelease pool, which the caller must outlast with a retain if it wants to
// keep the sprite.
template <typename T, typename F>
T* make(F&& init) {
    auto* s = new T();
    if (!init(s)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}
}  // namespace

Sprite* Sprite::create() {
    return make<Sprite>([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& filename) {
    return make<Sprite>([&](Sprite* s) { return s->initWithFile(filename); });
}
Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return make<Sprite>([&](Sprite* s) { return s->initWithFile(filename, rect); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return make<Sprite>([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return make<Sprite>([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make<Sprite>([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return make<Sprite>([&](Sprite* s) { return s->initWithSpriteFrameName(name); });
}

Sprite::Sprite() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}
Sprite::~Sprite() = default;

bool Sprite::init() {
    m_texture = nullptr;
    m_frame = nullptr;
    setTextureRect(Rect::ZERO, false, Size::ZERO);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* tex = TextureCache::getInstance()->addImage(filename);
    // A failed load stops the expression before initWithTexture, and the false result makes the
    // factory return null.
    return tex && initWithTexture(tex);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* tex = TextureCache::getInstance()->addImage(filename);
    return tex && initWithTexture(tex, rect);
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) return false;
    return initWithTexture(texture, Rect(Vec2(), texture->getContentSize()));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture) return false;
    m_texture = texture;
    m_frame = nullptr;
    // A plain texture region has no trimming. An offset left from an earlier frame would shift the
    // image inside the content rect.
    m_unflippedOffset = Vec2();
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: unknown sprite frame %s", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* tex = TextureCache::getInstance()->addImage(filename);
    if (!tex) {
        log("Sprite: can't load texture %s", filename.c_str());
        return;
    }
    setTexture(tex);
}

void Sprite::setTexture(Texture2D* texture) {
    // The frame is dropped even for a null texture, so getSpriteFrame does not report a frame that
    // is no longer shown.
    m_frame = nullptr;
    m_unflippedOffset = Vec2();
    if (!texture) {
        m_texture = nullptr;
        setTextureRect(Rect::ZERO, false, Size::ZERO);
        return;
    }
    m_texture = texture;
    setTextureRect(Rect(Vec2(), texture->getContentSize()), false, texture->getContentSize());
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// An untrimmed size of 100 x 80, a rect of 60 x 40 and a frame offset of (5, -3) give the position
// (20 + 5, 20 - 3) = (25, 17). When the rect is as large as the untrimmed size, only the offset
// remains.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    m_rect = rect;
    m_rectRotated = rotated;
    setContentSize(untrimmedSize);
    // The trimmed image is centred in the untrimmed one, moved by the frame offset.
    m_offsetPosition = Vec2((untrimmedSize.width - rect.size.width) / 2 + m_unflippedOffset.x,
                            (untrimmedSize.height - rect.size.height) / 2 + m_unflippedOffset.y);
}

void Sprite::setSpriteFrame(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: unknown sprite frame %s", name.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    // A frame without a texture is ignored just like null, and the sprite goes on showing what it
    // had.
    if (!frame || !frame->getTexture()) return;
    RefPtr<SpriteFrame> keep(frame);  // the frame may be the one being replaced
    m_texture = frame->getTexture();
    // Must precede setTextureRect, which adds this offset into m_offsetPosition; the other way
    // round the image would sit at the old frame's offset.
    m_unflippedOffset = frame->getOffset();
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
    m_frame = frame;
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    // Compares what is shown rather than the frame pointer, so a different frame object with the
    // same texture, rect and rotation also counts as displayed. Offset and original size play no
    // part.
    return frame->getTexture() == m_texture.get() && frame->getRect() == m_rect &&
           frame->isRotated() == m_rectRotated;
}

void Sprite::setDisplayFrame(Ref* frame) {
    // The cast gives null for a null pointer as well as for an object of another type, so both
    // leave the sprite unchanged.
    if (auto* f = dynamic_cast<SpriteFrame*>(frame)) setSpriteFrame(f);
}

}  // namespace engine
