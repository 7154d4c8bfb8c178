/*
 * Builds layers filled with a colour or a gradient by setting node properties. The factories share
 * one helper, and the colour initialisers all end in the one taking a size, which splits the
 * colour into node colour, opacity and content size. A gradient initialises that base first and
 * then stores its own end colours, opacities and direction.
 */
#include "engine/scene/LayerColor.h"

#include "engine/core/Director.h"

namespace engine {

namespace {
// The caller names the layer type and passes the initialiser to run. If that returns false the
// layer is deleted and null returned; otherwise it goes to autorelease.
template <typename T, typename F>
T* make(F&& init) {
    auto* l = new T();
    if (!init(l)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}
}  // namespace

LayerColor* LayerColor::create() {
    return make<LayerColor>([](LayerColor* l) { return l->init(); });
}
LayerColor* LayerColor::create(const Color4B& color) {
    return make<LayerColor>([&](LayerColor* l) { return l->initWithColor(color); });
}
LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return make<LayerColor>([&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

bool LayerColor::init() {
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color) {
    // The window size is read once, at initialisation, and becomes the layer's content size.
    Size win = Director::getInstance()->getWinSize();
    return initWithColor(color, win.width, win.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    Layer::init();
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    setContentSize(Size(width, height));
    return true;
}

LayerGradient* LayerGradient::create() {
    return make<LayerGradient>([](LayerGradient* l) { return l->init(); });
}
LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return make<LayerGradient>([&](LayerGradient* l) { return l->initWithColor(start, end); });
}
LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    return make<LayerGradient>([&](LayerGradient* l) { return l->initWithColor(start, end, vector); });
}

bool LayerGradient::init() {
    // Both ends start as opaque black, unlike a plain colour layer, which starts transparent.
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // The node's opacity multiplies both ends, so it stays at 255 here. Passing a start alpha of
    // 128 would apply it twice to the start, leaving about a quarter, and would also dim the end.
    LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
    m_startColor = Color3B(start.r, start.g, start.b);
    m_endColor = Color3B(end.r, end.g, end.b);
    m_startOpacity = start.a;
    m_endOpacity = end.a;
    m_vector = vector;
    return true;
}

}  // namespace engine
