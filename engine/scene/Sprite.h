#pragma once

#include <string>

#include "engine/action/ActionTargets.h"
#include "engine/assets/SpriteFrame.h"
#include "engine/assets/Texture2D.h"
#include "engine/scene/Node.h"

namespace engine {

// Shows a texture region. The content size is the shown frame's original (untrimmed) size. For the renderer:
// the texture, the texture rect (in texture pixels), whether it is stored rotated, the offset of the trimmed
// image inside the content rect, the flips, and the node's displayed colour and opacity.
class Sprite : public Node, public Flippable, public FrameDisplay {
  public:
    static Sprite* create();
    // Whole image through the texture cache; null when it cannot load.
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // Null when the sprite-frame cache has no such frame.
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;
    bool init() override;
    bool initWithFile(const std::string& filename);
    bool initWithFile(const std::string& filename, const Rect& rect);
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(const std::string& name);
    const char* getTypeName() const override { return "Sprite"; }
    bool isDrawable() const override { return m_texture != nullptr; }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    // Replaces the texture with the whole image: the texture rect and the content size become the new
    // image's. A file that cannot load leaves the sprite unchanged (logged).
    void setTexture(const std::string& filename);
    // Same for a texture object; null empties the sprite (rect and content size 0).
    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture.get(); }

    // Shows a region of the current texture; the content size becomes the rect's size (or untrimmedSize).
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    // Bottom-left of the shown (trimmed) image inside the content rect.
    const Vec2& getOffsetPosition() const { return m_offsetPosition; }

    // Shows a frame: its texture, rect, rotation and original size. An unknown name leaves the sprite
    // unchanged and logs "Sprite: unknown sprite frame %s".
    void setSpriteFrame(const std::string& name);
    void setSpriteFrame(SpriteFrame* frame);
    // The frame last shown (null when the sprite shows a plain texture or nothing).
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    bool isFrameDisplayed(SpriteFrame* frame) const;

    // Frame animations: a SpriteFrame is shown as by setSpriteFrame; other objects are ignored.
    void setDisplayFrame(Ref* frame) override;

    void setFlippedX(bool flipped) override { m_flippedX = flipped; }
    void setFlippedY(bool flipped) override { m_flippedY = flipped; }
    bool isFlippedX() const { return m_flippedX; }
    bool isFlippedY() const { return m_flippedY; }

  protected:
    RefPtr<Texture2D> m_texture;
    RefPtr<SpriteFrame> m_frame;
    Rect m_rect;
    bool m_rectRotated = false;
    Vec2 m_unflippedOffset;  // frame offset (centre of the trimmed image relative to the untrimmed centre)
    Vec2 m_offsetPosition;
    bool m_flippedX = false;
    bool m_flippedY = false;
};

}  // namespace engine
