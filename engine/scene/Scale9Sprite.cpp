/*
 * Cuts a sprite frame into a grid of patches that can be laid out at another size. The factories
 * and init methods end in setSpriteFrame, which stores the frame and the raw insets. Nothing is
 * sliced at that point: getPatches works from the current frame, insets and content size on every
 * call, so a change to one of them needs no refresh. The insets are cleaned up on reading by
 * getEffectiveCapInsets, which the border getters share.
 */
#include "engine/scene/Scale9Sprite.h"

#include <algorithm>

#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"

namespace engine {

namespace {
// Runs the given init on a new object and returns null when it fails. The plain delete is right
// there because the object joins the autorelease pool only after init has succeeded.
template <typename F>
Scale9Sprite* make(F&& init) {
    auto* s = new Scale9Sprite();
    if (!init(s)) {
        delete s;
        return nullptr;
    }
    s->autorelease();
    return s;
}
}  // namespace

Scale9Sprite* Scale9Sprite::create() {
    return make([](Scale9Sprite* s) { return s->init(); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& filename, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(filename, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite::Scale9Sprite() {
    m_anchorPoint = Vec2(0.5f, 0.5f);
}
Scale9Sprite::~Scale9Sprite() = default;

bool Scale9Sprite::init() {
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& filename, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrame::create(filename);
    if (!frame) return false;
    setSpriteFrame(frame, capInsets);
    return true;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !frame->getTexture()) return false;
    setSpriteFrame(frame, capInsets);
    return true;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) {
        log("Scale9Sprite: unknown sprite frame %s", name.c_str());
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // Null keeps the current frame and insets. Otherwise the insets are replaced along with the
    // frame, so a call without them goes back to the default slicing.
    if (!frame) return;
    m_frame = frame;
    m_capInsets = capInsets;
    // Goes to the Node method directly: the override in this class would set m_preferredSet, and
    // later frames could then no longer change the size.
    if (!m_preferredSet) Node::setContentSize(frame->getOriginalSize());
}

Size Scale9Sprite::getOriginalSize() const {
    return m_frame ? m_frame->getOriginalSize() : Size();
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    m_capInsets = capInsets;
}

Rect Scale9Sprite::getEffectiveCapInsets() const {
    Size s = getOriginalSize();
    // A 90 x 90 frame gives Rect(30, 30, 30, 30). Without a frame the size is 0 x 0 and so are the
    // insets.
    if (m_capInsets.equals(Rect::ZERO)) return Rect(s.width / 3, s.height / 3, s.width / 3, s.height / 3);
    float x = std::clamp(m_capInsets.origin.x, 0.f, s.width);
    float y = std::clamp(m_capInsets.origin.y, 0.f, s.height);
    // The origin is clamped first, so the upper limit here cannot be negative. In a frame 100
    // wide, x 80 and width 50 become x 80 and width 20.
    float w = std::clamp(m_capInsets.size.width, 0.f, s.width - x);
    float h = std::clamp(m_capInsets.size.height, 0.f, s.height - y);
    return Rect(x, y, w, h);
}

float Scale9Sprite::getInsetLeft() const {
    return getEffectiveCapInsets().origin.x;
}
float Scale9Sprite::getInsetTop() const {
    return getEffectiveCapInsets().origin.y;
}
float Scale9Sprite::getInsetRight() const {
    return getOriginalSize().width - getEffectiveCapInsets().getMaxX();
}
float Scale9Sprite::getInsetBottom() const {
    return getOriginalSize().height - getEffectiveCapInsets().getMaxY();
}

void Scale9Sprite::setPreferredSize(const Size& size) {
    m_preferredSet = true;
    Node::setContentSize(size);
}

void Scale9Sprite::setContentSize(const Size& size) {
    // A size set through the general node interface counts as preferred too, so it survives a
    // change of frame.
    m_preferredSet = true;
    Node::setContentSize(size);
}

namespace {
// Destination spans of the three bands along one axis: borders keep their size while they fit, else they
// shrink in proportion and the centre vanishes.
void spans(float lo, float hi, float total, float out[3]) {
    float borders = lo + hi;
    if (total >= borders) {
        out[0] = lo;
        out[1] = total - borders;
        out[2] = hi;
    } else {
        // With borders of 30 and 30, a total of 200 gives 30, 140, 30 above, while a total of 40
        // gives k = 2/3 and spans 20, 0, 20. The test avoids dividing by zero when both borders
        // are 0.
        float k = borders > 0 ? total / borders : 0;
        out[0] = lo * k;
        out[1] = 0;
        out[2] = hi * k;
    }
}
}  // namespace

std::vector<Scale9Sprite::Patch> Scale9Sprite::getPatches() const {
    std::vector<Patch> out;
    if (!m_frame) return out;
    Size s = getOriginalSize();
    Rect in = getEffectiveCapInsets();
    float srcW[3] = {in.origin.x, in.size.width, s.width - in.getMaxX()};
    float srcH[3] = {in.origin.y, in.size.height, s.height - in.getMaxY()};  // top to bottom
    float dstW[3], dstH[3];
    spans(srcW[0], srcW[2], m_contentSize.width, dstW);
    spans(srcH[0], srcH[2], m_contentSize.height, dstH);
    float sy = 0;
    float dy = m_contentSize.height;  // rows are produced top first; node space is y up
    for (int r = 0; r < 3; ++r) {
        float sx = 0, dx = 0;
        // Stepping down before use makes dy the bottom edge of the row: height 100 with rows 30,
        // 40, 30 gives 70, 30, 0. Meanwhile sy counts down from the top of the source.
        dy -= dstH[r];
        for (int c = 0; c < 3; ++c) {
            if (srcW[c] > 0 && srcH[r] > 0 && dstW[c] > 0 && dstH[r] > 0)
                out.push_back({Rect(sx, sy, srcW[c], srcH[r]), Rect(dx, dy, dstW[c], dstH[r])});
            // Both offsets advance even when the patch was skipped, so the next column still
            // starts in the right place.
            sx += srcW[c];
            dx += dstW[c];
        }
        sy += srcH[r];
    }
    return out;
}

}  // namespace engine
