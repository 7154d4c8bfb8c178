// The GL backend's own behaviour beyond the pictures (tests/render_diff holds those to the software frames):
// textures uploaded once and dropped with their pixels, a full atlas starting over in the middle of a
// frame, the fixed-function blend, and a window on SDL's GL context. Skipped where there is no GL.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Director.h"
#include "engine/render/OffscreenTarget.h"
#include "engine/render/gl/GlOffscreen.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/sdl/SdlRenderer.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

// A picture with every alpha and colours changing across it; `seed` makes each one different.
Texture2D* picture(int w, int h, int seed) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 255 / w + seed * 37);
            p[1] = uint8_t(y * 255 / h + seed * 11);
            p[2] = uint8_t(seed * 53);
            p[3] = uint8_t(std::min(255, (x + y) * 255 / (w + h) + 60));
        }
    return Texture2D::createWithPixels(std::move(px), w, h);
}

// Pixels more than 2 levels apart.
size_t offPixels(const Canvas& a, const Canvas& b) {
    size_t off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            Color4B p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)}) >
                2)
                ++off;
        }
    return off;
}

class GlBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!OffscreenTarget::glAvailable(&why)) GTEST_SKIP() << "no GL here: " << why;
        gl = gl::offscreenRenderer();
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(320, 240)));
    }
    void TearDown() override {
        if (gl) {
            gl->setShaderBlending(true);
            gl->setAtlasPageSize(4096);
        }
        Director::getInstance()->reset();
    }
    // Both backends draw the running scene; the pixels out of tolerance.
    size_t compareBackends(Canvas** glFrame = nullptr) {
        software.render();
        glTarget.render();
        if (glFrame) *glFrame = &glTarget.canvas();
        return offPixels(software.canvas(), glTarget.canvas());
    }
    GlRenderer* gl = nullptr;
    OffscreenTarget software{320, 240, RenderBackend::Software};
    OffscreenTarget glTarget{320, 240, RenderBackend::Gl};
};

TEST_F(GlBackend, TexturesAreUploadedOnceAndDroppedWithTheirPixels) {
    auto* scene = Scene::create();
    Texture2D* tex = picture(40, 30, 1);
    for (int i = 0; i < 5; ++i) {
        auto* s = Sprite::createWithTexture(tex);
        s->setPosition(40 + i * 50, 120);
        scene->addChild(s);
    }
    auto* label = Label::createWithSystemFont("AAA", "arial", 20);
    label->setPosition(160, 40);
    scene->addChild(label);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->mainLoop(1.0f / 60);
    const size_t before = gl->residentImageCount();
    EXPECT_EQ(compareBackends(), 0u);
    // The texture once and the glyph once, however often they are drawn.
    EXPECT_EQ(gl->getFrameStats().uploads, 2u);
    EXPECT_EQ(gl->residentImageCount(), before + 2);
    EXPECT_EQ(compareBackends(), 0u);
    EXPECT_EQ(gl->getFrameStats().uploads, 0u);

    // The texture goes with the last sprite that holds it: the next frame lets its upload go (the glyph
    // stays, as the glyph cache keeps it).
    scene->removeAllChildren();
    Director::getInstance()->mainLoop(1.0f / 60);
    glTarget.render();
    EXPECT_EQ(gl->residentImageCount(), before + 1);
}

TEST_F(GlBackend, AFullAtlasStartsOverInTheMiddleOfAFrame) {
    // Pages of 128 pixels hold four 60 x 60 images each; four pages hold sixteen, the frame draws forty.
    gl->setAtlasPageSize(128);
    auto* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(20, 30, 40, 255)));
    for (int i = 0; i < 40; ++i) {
        auto* s = Sprite::createWithTexture(picture(60, 60, i));
        s->setPosition(float(20 + (i % 10) * 30), float(40 + (i / 10) * 50));
        scene->addChild(s);
    }
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_EQ(compareBackends(), 0u);
    EXPECT_EQ(gl->getFrameStats().uploads, 40u);
    EXPECT_EQ(gl->getFrameStats().atlasPages, 4u);
    EXPECT_GT(gl->getFrameStats().batches, 3u);
    // And again from what the last start left.
    EXPECT_EQ(compareBackends(), 0u);
}

TEST_F(GlBackend, TheFixedFunctionBlendStaysWithinTheRule) {
    // Where the shader cannot read the framebuffer, GL's blend rounds where the software truncates.
    gl->setShaderBlending(false);
    ASSERT_FALSE(gl->blendsInShader());
    auto* scene = Scene::create();
    scene->addChild(LayerGradient::create(Color4B(20, 40, 90, 255), Color4B(90, 20, 40, 255), Vec2(1, -1)));
    Texture2D* tex = picture(64, 64, 3);
    for (int i = 0; i < 6; ++i) {
        auto* s = Sprite::createWithTexture(tex);
        s->setPosition(float(40 + i * 45), 150);
        s->setRotation(float(i * 13));
        s->setOpacity(uint8_t(255 - i * 35));
        s->setColor(Color3B(255, uint8_t(255 - i * 30), 200));
        scene->addChild(s);
    }
    auto* veil = LayerColor::create(Color4B(255, 255, 255, 90), 200, 60);
    veil->setPosition(60, 120);
    scene->addChild(veil);
    auto* stencil = DrawNode::create();
    stencil->drawDot(Vec2(0, 0), 30, Color4F(1, 1, 1, 1));
    auto* clip = ClippingNode::create(stencil);
    clip->setInverted(true);
    clip->setPosition(160, 60);
    auto* under = LayerColor::create(Color4B(0, 200, 100, 200), 100, 80);
    under->setPosition(-50, -40);
    clip->addChild(under);
    scene->addChild(clip);
    auto* fire = ParticleSystemQuad::createWithPreset(ParticlePreset::FIRE);
    fire->setRandomSeed(3);
    fire->setPosition(250, 50);
    scene->addChild(fire);
    Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 20; ++i)
        Director::getInstance()->mainLoop(1.0f / 60);
    EXPECT_LE(compareBackends(), size_t(320 * 240 / 1000));
}

// A window on SDL's OpenGL ES 2 context (SDL's offscreen video driver, on EGL): drawn upside down for
// GL's rows, read back upright, the same picture as the offscreen frame.
TEST_F(GlBackend, AWindowDrawsThePictureUpright) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto window = SdlRenderer::createWindow("kelpoker", 320, 240, RenderBackend::Gl);
    if (!window || window->backend() != RenderBackend::Gl) GTEST_SKIP() << "SDL gives no GL context here";
    auto* scene = Scene::create();
    auto* top = LayerColor::create(Color4B(255, 0, 0, 255), 320, 40);
    top->setPosition(0, 200);
    scene->addChild(top);
    Texture2D* tex = picture(64, 48, 5);
    auto* s = Sprite::createWithTexture(tex);
    s->setPosition(100, 100);
    s->setRotation(20);
    scene->addChild(s);
    Director::getInstance()->runWithScene(scene);
    Director::getInstance()->mainLoop(1.0f / 60);
    window->render(scene);
    Canvas shown(320, 240);
    ASSERT_TRUE(window->glRenderer()->readPixels(shown));
    software.render(scene);
    EXPECT_EQ(shown.pixel(10, 10), Color4B(255, 0, 0, 255));  // the top band at the top
    EXPECT_LE(offPixels(software.canvas(), shown), size_t(320 * 240 / 1000));
    window.reset();
    gl::offscreenRenderer();  // the headless context current again
}

}  // namespace
