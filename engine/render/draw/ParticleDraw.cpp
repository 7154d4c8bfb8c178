// Drawing hook of particle systems: a textured quad per live particle (turned with its spin), blended or
// added as the system says.
#include "engine/render/DrawRecorder.h"
#include "engine/render/draw/DrawGeometry.h"
#include "engine/scene/ParticleSystem.h"

namespace engine {

namespace {

// A soft round dot for systems with no texture of their own.
const Texture2D* defaultParticleTexture() {
    static RefPtr<Texture2D> tex;
    if (!tex) {
        const int n = 32;
        std::vector<uint8_t> px(size_t(n) * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float a = std::clamp(1.f - std::sqrt(dx * dx + dy * dy), 0.f, 1.f);
                uint8_t* p = &px[(size_t(y) * n + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(a * a * 255);
            }
        tex = Texture2D::createWithPixels(std::move(px), n, n);
    }
    return tex.get();
}

}  // namespace

void ParticleSystem::recordDraw(DrawRecorder& r, const DrawState& state) {
    const AffineTransform& m = state.m;
    const Color4F& color = state.color;
    ParticleSystem* ps = this;
    const Texture2D* tex = ps->getTexture() ? ps->getTexture() : defaultParticleTexture();
    bool additive = ps->getConfig().blendDestination == 1;
    Rect region(0, 0, float(tex->getPixelsWide()), float(tex->getPixelsHigh()));
    PixelRect clamp = draw::regionClamp(region, false);
    for (const Particle& p : ps->getParticles()) {
        if (p.size <= 0) continue;
        Vec2 c = ps->getParticleDrawPosition(p);
        float h = p.size / 2;
        Rect quad(c.x - h, c.y - h, p.size, p.size);
        AffineTransform map = draw::regionMap(quad, region, false, false, false);
        std::vector<Vec2> pts = draw::rectPoly(quad);
        if (p.rotation != 0) {
            // Rotates the corners about the centre (clockwise); the texture map stays with the upright quad,
            // so the corners carry their own texture coordinates.
            float rad = degreesToRadians(p.rotation), cs = std::cos(rad), sn = std::sin(rad);
            RasterVertex v[4];
            ImageView iv = draw::viewOf(tex);
            for (int i = 0; i < 4; ++i) {
                Vec2 d = pts[size_t(i)] - c;
                Vec2 r(c.x + d.x * cs + d.y * sn, c.y - d.x * sn + d.y * cs);
                Vec2 px = m.apply(r), uv = map.apply(pts[size_t(i)]);
                Color4F pc(p.color.r * color.r, p.color.g * color.g, p.color.b * color.b,
                           p.color.a * color.a);
                v[i] = RasterVertex{px.x, px.y, uv.x, uv.y, pc};
            }
            r.fillVertices(v, 4, &iv, &clamp, additive);
            continue;
        }
        Color4F pc(p.color.r * color.r, p.color.g * color.g, p.color.b * color.b, p.color.a * color.a);
        r.drawTexturedNodePolygon(pts.data(), 4, m, tex, map, clamp, pc, additive);
    }
}

}  // namespace engine
