/*
 * Builds sprite frames: the factories taking a file name get the texture from the texture cache,
 * and every path, clone() included, ends in the longest createWithTexture(), which fills the
 * fields and autoreleases the frame.
 */
#include "engine/assets/SpriteFrame.h"

#include "engine/assets/TextureCache.h"

namespace engine {

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    Texture2D* tex = TextureCache::getInstance()->addImage(filename);
    return tex ? createWithTexture(tex, rect) : nullptr;
}

SpriteFrame* SpriteFrame::create(const std::string& filename) {
    Texture2D* tex = TextureCache::getInstance()->addImage(filename);
    return tex ? createWithTexture(tex, Rect(Vec2(), tex->getContentSize())) : nullptr;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    // A frame without trimming: no offset, and the original size equals the region's size.
    return createWithTexture(texture, rect, false, Vec2(), rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    if (!texture) return nullptr;
    auto* f = new SpriteFrame();
    f->m_texture = texture;
    f->m_rect = rect;
    f->m_rotated = rotated;
    f->m_offset = offset;
    f->m_originalSize = originalSize;
    f->autorelease();
    return f;
}

SpriteFrame* SpriteFrame::clone() const {
    // The copy shares the texture. The name is set separately because the factory does not take
    // one.
    SpriteFrame* f = createWithTexture(m_texture.get(), m_rect, m_rotated, m_offset, m_originalSize);
    if (f) f->m_name = m_name;
    return f;
}

}  // namespace engine
