#pragma once

#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"

namespace engine {

// A region of a texture. `rect` is in texture pixels as the frame is shown (width and height of the upright
// image); when `rotated` is set, the pixels are stored in the texture turned 90 degrees clockwise, so the
// region actually occupies rect.size.height x rect.size.width starting at rect.origin. `offset` is the
// trimmed image's centre relative to the centre of the original (untrimmed) image, y up; `originalSize` is
// the untrimmed size, which is the content size of a sprite showing the frame.
class SpriteFrame : public Ref {
  public:
    // Loads the image through the texture cache; null when it cannot load.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // A frame covering the whole image file.
    static SpriteFrame* create(const std::string& filename);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    SpriteFrame* clone() const;

    Texture2D* getTexture() const { return m_texture.get(); }
    void setTexture(Texture2D* texture) { m_texture = texture; }
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect) { m_rect = rect; }
    bool isRotated() const { return m_rotated; }
    void setRotated(bool rotated) { m_rotated = rotated; }
    const Vec2& getOffset() const { return m_offset; }
    void setOffset(const Vec2& offset) { m_offset = offset; }
    const Size& getOriginalSize() const { return m_originalSize; }
    void setOriginalSize(const Size& size) { m_originalSize = size; }
    // Name under which the sprite-frame cache registered it ("" otherwise).
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

  private:
    SpriteFrame() = default;
    RefPtr<Texture2D> m_texture;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_offset;
    Size m_originalSize;
    std::string m_name;
};

}  // namespace engine
