/*
 * Turns touches into an integer percent and shows it with images held as protected children. A
 * touch point goes through percentAt into setPercent, which stores the value and has
 * updateRenderers lay out the images; the touch handlers, not setPercent, then send the events.
 * The same layout step runs on size and press state changes, so the images follow from the current
 * size, percent and state.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/WidgetRenderers.h"

namespace engine {
namespace ui {

Slider* Slider::create() {
    return createAutoreleased<Slider>();
}

Slider::Slider() = default;
Slider::~Slider() = default;

bool Slider::init() {
    if (!Widget::init()) return false;
    setTouchEnabled(true);
    return true;
}

void Slider::loadBarTexture(const std::string& file, TextureResType type) {
    m_bar = TextureRef{file, type};
    // The old image must leave the children before the pointer is replaced, or nothing would be
    // left to remove it by. The bar goes in at order -1, the progress at 0 and the thumbs at 1.
    if (m_barRenderer) removeProtectedChild(m_barRenderer.get());
    m_barRenderer = makeImageRenderer(m_bar, false, Rect::ZERO);
    if (m_barRenderer) addProtectedChild(m_barRenderer.get(), -1);
    Size natural = textureRefSize(m_bar);
    // An image without a known size leaves the slider's size alone, and the renderers are just
    // fitted to it again.
    if (natural.width > 0 || natural.height > 0)
        Widget::setContentSize(natural);
    else
        updateRenderers();
}

void Slider::loadProgressBarTexture(const std::string& file, TextureResType type) {
    m_progress = TextureRef{file, type};
    if (m_progressRenderer) removeProtectedChild(m_progressRenderer.get());
    m_progressRenderer = makeImageRenderer(m_progress, false, Rect::ZERO);
    if (m_progressRenderer) addProtectedChild(m_progressRenderer.get(), 0);
    updateRenderers();
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled, TextureResType type) {
    loadSlidBallTextureNormal(normal, type);
    loadSlidBallTexturePressed(pressed, type);
    loadSlidBallTextureDisabled(disabled, type);
}

void Slider::loadSlidBallTextureNormal(const std::string& file, TextureResType type) {
    loadBall(0, file, type);
}
void Slider::loadSlidBallTexturePressed(const std::string& file, TextureResType type) {
    loadBall(1, file, type);
}
void Slider::loadSlidBallTextureDisabled(const std::string& file, TextureResType type) {
    loadBall(2, file, type);
}

void Slider::loadBall(int index, const std::string& file, TextureResType type) {
    m_ball[index] = TextureRef{file, type};
    if (m_ballRenderers[index]) removeProtectedChild(m_ballRenderers[index].get());
    m_ballRenderers[index] = makeImageRenderer(m_ball[index], false, Rect::ZERO);
    if (m_ballRenderers[index]) {
        // Centred because getBallPosition gives the thumb's centre, which reaches the bar's very
        // ends at 0 and 100.
        m_ballRenderers[index]->setAnchorPoint(Vec2(0.5f, 0.5f));
        addProtectedChild(m_ballRenderers[index].get(), 1);
    }
    updateRenderers();
}

void Slider::setPercent(int percent) {
    m_percent = std::clamp(percent, 0, 100);
    updateRenderers();
}

Vec2 Slider::getBallPosition() const {
    return Vec2(m_contentSize.width * float(m_percent) / 100.0f, m_contentSize.height / 2);
}

// Rounds to the nearest percent: with width 300, x 100 is 33.3 and gives 33, while x -20 is
// clamped to 0. A width of zero returns early to avoid the division.
int Slider::percentAt(const Vec2& worldPoint) const {
    if (m_contentSize.width <= 0) return 0;
    Vec2 p = convertToNodeSpace(worldPoint);
    return std::clamp(int(std::lround(p.x / m_contentSize.width * 100.0f)), 0, 100);
}

void Slider::sendEvent(EventType type) {
    if (!m_eventCallback) return;
    RefPtr<Slider> keep(this);
    auto cb = m_eventCallback;
    cb(this, type);
}

// The value is stored before ON_SLIDEBALL_DOWN, so its listener already reads the new percent. The
// comparison comes after that listener has run, so a change it makes counts as well.
bool Slider::onTouchBegan(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    if (!Widget::onTouchBegan(touch, event)) return false;
    int before = m_percent;
    setPercent(percentAt(touch->getLocation()));
    sendEvent(EventType::ON_SLIDEBALL_DOWN);
    if (m_percent != before) sendEvent(EventType::ON_PERCENTAGE_CHANGED);
    return true;
}

// Widget::onTouchMoved is not called here; moveEvent runs directly, ahead of the percentage event.
void Slider::onTouchMoved(Touch* touch, Event*) {
    RefPtr<Slider> keep(this);
    m_touchMovePosition = touch->getLocation();
    int before = m_percent;
    setPercent(percentAt(m_touchMovePosition));
    moveEvent();
    if (m_percent != before) sendEvent(EventType::ON_PERCENTAGE_CHANGED);
}

// The percent stays where the last move left it; the release point is not measured.
void Slider::onTouchEnded(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchEnded(touch, event);
    sendEvent(EventType::ON_SLIDEBALL_UP);
}

void Slider::onTouchCancelled(Touch* touch, Event* event) {
    RefPtr<Slider> keep(this);
    Widget::onTouchCancelled(touch, event);
    sendEvent(EventType::ON_SLIDEBALL_CANCEL);
}

void Slider::updateRenderers() {
    const Rect whole(0, 0, m_contentSize.width, m_contentSize.height);
    if (m_barRenderer) fitImageRenderer(m_barRenderer.get(), whole);
    // The progress image is fitted to the filled part: width 200 at 25 percent gives 50.
    if (m_progressRenderer)
        fitImageRenderer(m_progressRenderer.get(),
                         Rect(0, 0, m_contentSize.width * float(m_percent) / 100.0f, m_contentSize.height));
    // A missing pressed or disabled image falls back to the normal thumb. At most one thumb is
    // visible, and all are positioned so that a state change needs no move.
    int shown = 0;
    if (!m_bright && m_ballRenderers[2])
        shown = 2;
    else if (m_bright && m_highlighted && m_ballRenderers[1])
        shown = 1;
    for (int i = 0; i < 3; ++i) {
        if (!m_ballRenderers[i]) continue;
        m_ballRenderers[i]->setPosition(getBallPosition());
        m_ballRenderers[i]->setVisible(i == shown);
    }
}

}  // namespace ui
}  // namespace engine
