#pragma once

#include <string>
#include <vector>

#include "engine/assets/SpriteFrame.h"
#include "engine/scene/Node.h"

namespace engine {

// Nine-patch sprite: the frame is cut into a 3 x 3 grid by the cap insets; corners keep their size, edges
// stretch along one axis and the centre along both when the preferred size changes.
// Cap insets are a rect in the frame's own space (origin top-left, as image editors show it): the centre
// patch. Zero insets (Rect::ZERO) mean the default slicing: the centre patch is the middle third of the
// frame in each direction (so every border is a third of the frame).
class Scale9Sprite : public Node {
  public:
    // One patch for the renderer: the source rect inside the frame's (untrimmed, upright) image, y down,
    // and the destination rect in node space (y up, origin at the bottom-left of the content rect).
    struct Patch {
        Rect source;
        Rect dest;
    };

    static Scale9Sprite* create();
    // Whole image through the texture cache; null when it cannot load.
    static Scale9Sprite* create(const std::string& filename, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    // Null when the sprite-frame cache has no such frame.
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name,
                                                   const Rect& capInsets = Rect::ZERO);

    Scale9Sprite();
    ~Scale9Sprite() override;
    bool init() override;
    bool initWithFile(const std::string& filename, const Rect& capInsets = Rect::ZERO);
    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect::ZERO);
    const char* getTypeName() const override { return "Scale9Sprite"; }
    bool isDrawable() const override { return m_frame != nullptr; }
    void recordDraw(DrawRecorder& recorder, const DrawState& state) override;

    // Shows a frame; the content size becomes the preferred size when one was set, else the frame's size.
    void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    SpriteFrame* getSpriteFrame() const { return m_frame.get(); }
    Texture2D* getTexture() const { return m_frame ? m_frame->getTexture() : nullptr; }
    // The frame's original size (0 x 0 when empty).
    Size getOriginalSize() const;

    void setCapInsets(const Rect& capInsets);
    // As set (may be Rect::ZERO).
    const Rect& getCapInsets() const { return m_capInsets; }
    // The insets in use: the default slicing for zero insets, clamped into the frame.
    Rect getEffectiveCapInsets() const;
    float getInsetLeft() const;
    float getInsetTop() const;
    float getInsetRight() const;
    float getInsetBottom() const;

    // Sets the content size; kept across frame changes.
    void setPreferredSize(const Size& size);
    Size getPreferredSize() const { return m_contentSize; }
    void setContentSize(const Size& size) override;

    // The nine patches (fewer when a row or column has zero size); empty without a frame.
    std::vector<Patch> getPatches() const;

  private:
    RefPtr<SpriteFrame> m_frame;
    Rect m_capInsets;
    bool m_preferredSet = false;
};

}  // namespace engine
