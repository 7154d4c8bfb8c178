#include "engine/render/SoftwareRenderer.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/assets/FontCache.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionScene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/WebView.h"
#include "engine/ui/Widget.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

ImageView viewOf(const Texture2D* t) {
    ImageView v;
    if (!t) return v;
    v.pixels = t->getPixels().data();
    v.width = t->getPixelsWide();
    v.height = t->getPixelsHigh();
    v.stride = v.width * 4;
    if (t->getPixels().size() < size_t(v.width) * size_t(v.height) * 4) v.pixels = nullptr;
    return v;
}

float pixelScale(const AffineTransform& m) {
    return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}

AffineTransform translate(float x, float y) {
    AffineTransform t;
    t.tx = x;
    t.ty = y;
    return t;
}

// Node-space to texture-pixel map of a texture region: `quad` is the node-space rect the region fills,
// `region` the region in the texture (as shown, upright), stored turned 90 degrees clockwise when `rotated`.
AffineTransform regionMap(const Rect& quad, const Rect& region, bool rotated, bool flipX, bool flipY) {
    // Node (x, y) -> upright image coordinates (ux, uy), y down: ux = sx * (x - qx) + ox, uy = ...
    float w = region.size.width, h = region.size.height;
    float kx = quad.size.width != 0 ? w / quad.size.width : 0;
    float ky = quad.size.height != 0 ? h / quad.size.height : 0;
    AffineTransform up;  // node -> upright
    up.a = flipX ? -kx : kx;
    up.tx = flipX ? w + kx * quad.origin.x : -kx * quad.origin.x;
    up.d = flipY ? ky : -ky;
    up.ty = flipY ? -ky * quad.origin.y : h + ky * quad.origin.y;
    AffineTransform tex;  // upright -> texture
    if (!rotated) {
        tex.tx = region.origin.x;
        tex.ty = region.origin.y;
    } else {
        // Stored turned clockwise: upright (ux, uy) sits at (h - uy, ux) inside the stored block.
        tex.a = 0;
        tex.b = 1;
        tex.c = -1;
        tex.d = 0;
        tex.tx = region.origin.x + h;
        tex.ty = region.origin.y;
    }
    return tex.concat(up);
}

PixelRect regionClamp(const Rect& region, bool rotated) {
    float w = rotated ? region.size.height : region.size.width;
    float h = rotated ? region.size.width : region.size.height;
    return PixelRect{int(std::floor(region.origin.x)), int(std::floor(region.origin.y)),
                     int(std::ceil(region.origin.x + w)), int(std::ceil(region.origin.y + h))};
}

// Sutherland-Hodgman clip of a convex polygon against an axis-aligned rect.
std::vector<Vec2> clipToRect(const std::vector<Vec2>& poly, const Rect& r) {
    std::vector<Vec2> out = poly;
    for (int side = 0; side < 4 && !out.empty(); ++side) {
        std::vector<Vec2> in;
        in.swap(out);
        auto inside = [&](const Vec2& p) {
            switch (side) {
                case 0:
                    return p.x >= r.getMinX();
                case 1:
                    return p.x <= r.getMaxX();
                case 2:
                    return p.y >= r.getMinY();
                default:
                    return p.y <= r.getMaxY();
            }
        };
        auto cross = [&](const Vec2& a, const Vec2& b) {
            float t;
            switch (side) {
                case 0:
                    t = (r.getMinX() - a.x) / (b.x - a.x);
                    break;
                case 1:
                    t = (r.getMaxX() - a.x) / (b.x - a.x);
                    break;
                case 2:
                    t = (r.getMinY() - a.y) / (b.y - a.y);
                    break;
                default:
                    t = (r.getMaxY() - a.y) / (b.y - a.y);
                    break;
            }
            return a + (b - a) * t;
        };
        for (size_t i = 0; i < in.size(); ++i) {
            const Vec2& a = in[i];
            const Vec2& b = in[(i + 1) % in.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia) out.push_back(a);
            if (ia != ib) out.push_back(cross(a, b));
        }
    }
    return out;
}

std::vector<Vec2> rectPoly(const Rect& r) {
    return {Vec2(r.getMinX(), r.getMinY()), Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMaxX(), r.getMaxY()),
            Vec2(r.getMinX(), r.getMaxY())};
}

// Point where a ray from the midpoint at `angle` (radians clockwise from 12 o'clock) leaves the rect.
Vec2 rayToRect(const Vec2& mid, float angle, const Rect& r) {
    float dx = std::sin(angle), dy = std::cos(angle);
    float t = 1e30f;
    if (dx > 1e-6f) t = std::min(t, (r.getMaxX() - mid.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.getMinX() - mid.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.getMaxY() - mid.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.getMinY() - mid.y) / dy);
    if (t > 1e29f) t = 0;
    return Vec2(mid.x + dx * t, mid.y + dy * t);
}

// Triangles (as polygons) of a pie sector of the rect round `mid`, from 12 o'clock, `fraction` of a turn,
// clockwise or anticlockwise.
std::vector<std::vector<Vec2>> sector(const Rect& r, const Vec2& mid, float fraction, bool clockwise) {
    std::vector<std::vector<Vec2>> out;
    fraction = std::clamp(fraction, 0.f, 1.f);
    if (fraction <= 0) return out;
    int steps = std::max(1, int(std::ceil(fraction * 64)));
    float total = fraction * 2 * kPi * (clockwise ? 1.f : -1.f);
    Vec2 prev = rayToRect(mid, 0, r);
    for (int i = 1; i <= steps; ++i) {
        Vec2 p = rayToRect(mid, total * float(i) / float(steps), r);
        out.push_back({mid, prev, p});
        prev = p;
    }
    return out;
}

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

AffineTransform SoftwareRenderer::designToPixels() const {
    AffineTransform t;
    float cw = m_canvas ? float(m_canvas->width()) : 0, ch = m_canvas ? float(m_canvas->height()) : 0;
    View* view = Director::getInstance()->getView();
    if (!view || view->getFrameSize().width <= 0 || view->getFrameSize().height <= 0) {
        t.d = -1;
        t.ty = ch;
        return t;
    }
    // The canvas may differ from the frame (a window of another size): scale the frame onto it.
    float fx = cw / view->getFrameSize().width, fy = ch / view->getFrameSize().height;
    Rect vp = view->getViewportRect();
    t.a = view->getScaleX() * fx;
    t.d = -view->getScaleY() * fy;
    t.tx = vp.origin.x * fx;
    t.ty = ch - vp.origin.y * fy;
    return t;
}

void SoftwareRenderer::render(Scene* scene) {
    if (!m_canvas) return;
    ++m_frames;
    m_polygons = 0;
    m_nodes = 0;
    m_canvas->resetScissor();
    m_canvas->clear(m_clearColor);
    if (!scene) return;
    AffineTransform base = designToPixels();
    if (auto* t = dynamic_cast<TransitionScene*>(scene)) {
        drawTransition(t, base);
        return;
    }
    visit(scene, base, Tint());
}

void SoftwareRenderer::drawSceneWith(Node* scene, const AffineTransform& base, float sx, float sy,
                                     float rotation, const Vec2& offset, float opacity) {
    if (!scene) return;
    Size win = Director::getInstance()->getWinSize();
    Vec2 c(win.width / 2, win.height / 2);
    float rad = degreesToRadians(rotation);
    float cs = std::cos(rad), sn = std::sin(rad);
    AffineTransform rs;  // clockwise rotation and scale, y up
    rs.a = sx * cs;
    rs.b = -sx * sn;
    rs.c = sy * sn;
    rs.d = sy * cs;
    AffineTransform m =
        base.concat(translate(c.x + offset.x, c.y + offset.y)).concat(rs).concat(translate(-c.x, -c.y));
    Tint tint;
    tint.opacity = opacity;
    visit(scene, m, tint);
}

void SoftwareRenderer::beginDesignClip(const std::vector<std::vector<Vec2>>& polygons,
                                       const AffineTransform& base, bool inverted) {
    m_canvas->setStencilAlphaThreshold(-1);
    m_canvas->beginClip(inverted);
    for (auto& poly : polygons) {
        std::vector<Vec2> px;
        px.reserve(poly.size());
        for (auto& p : poly)
            px.push_back(base.apply(p));
        fillPixelPolygon(px.data(), int(px.size()), Color4F(1, 1, 1, 1));
    }
    m_canvas->endClipShape();
}

void SoftwareRenderer::drawTransition(TransitionScene* t, const AffineTransform& base) {
    Node* in = t->getInScene();
    Node* out = t->getOutScene();
    float p = std::clamp(t->getProgress(), 0.f, 1.f);
    Size win = Director::getInstance()->getWinSize();
    float W = win.width, H = win.height;
    auto plain = [&](Node* s) { drawSceneWith(s, base, 1, 1, 0, Vec2(), 1); };
    auto full = [&](const Color4F& c) {
        std::vector<Vec2> quad = rectPoly(Rect(0, 0, W, H));
        for (auto& q : quad)
            q = base.apply(q);
        fillPixelPolygon(quad.data(), 4, c);
    };
    // Tiles of the old scene that are still (partly) there, each as a rect.
    auto tiles = [&](int cols, int rows, auto&& factor) {
        std::vector<std::vector<Vec2>> polys;
        float tw = W / cols, th = H / rows;
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                float f = std::clamp(factor(i, j), 0.f, 1.f);
                if (f <= 0) continue;
                float cx = (i + 0.5f) * tw, cy = (j + 0.5f) * th;
                polys.push_back(rectPoly(Rect(cx - tw * f / 2, cy - th * f / 2, tw * f, th * f)));
            }
        return polys;
    };
    auto outOverTiles = [&](const std::vector<std::vector<Vec2>>& polys) {
        plain(in);
        beginDesignClip(polys, base, false);
        plain(out);
        m_canvas->popClip();
    };
    auto inOverClip = [&](const std::vector<std::vector<Vec2>>& polys, bool inverted) {
        plain(out);
        beginDesignClip(polys, base, inverted);
        plain(in);
        m_canvas->popClip();
    };

    switch (t->getType()) {
        case TransitionType::RotoZoom:
            // Old scene spins and shrinks away in the first half, the new one spins and grows in the second.
            if (p < 0.5f)
                drawSceneWith(out, base, 1 - 2 * p, 1 - 2 * p, 720 * 2 * p, Vec2(), 1);
            else
                drawSceneWith(in, base, 2 * p - 1, 2 * p - 1, 720 * (2 * p - 1), Vec2(), 1);
            break;
        case TransitionType::JumpZoom: {
            // Old scene shrinks and jumps off to the left; the new one jumps in from the right and grows.
            if (p < 0.5f) {
                float q = p * 2;
                float s = 1 - 0.5f * std::min(1.f, q * 3);
                float x = q < 0.33f ? 0 : -W * (q - 0.33f) / 0.67f;
                float y = std::fabs(std::sin(q * 2 * kPi)) * H * 0.15f;
                drawSceneWith(out, base, s, s, 0, Vec2(x, y), 1);
            } else {
                float q = (p - 0.5f) * 2;
                float x = q > 0.67f ? 0 : W * (0.67f - q) / 0.67f;
                float y = std::fabs(std::sin(q * 2 * kPi)) * H * 0.15f;
                float s = q < 0.67f ? 0.5f : 0.5f + 0.5f * (q - 0.67f) / 0.33f;
                drawSceneWith(in, base, s, s, 0, Vec2(x, y), 1);
            }
            break;
        }
        case TransitionType::MoveInL:
            plain(out);
            drawSceneWith(in, base, 1, 1, 0, Vec2(-W * (1 - p), 0), 1);
            break;
        case TransitionType::MoveInR:
            plain(out);
            drawSceneWith(in, base, 1, 1, 0, Vec2(W * (1 - p), 0), 1);
            break;
        case TransitionType::MoveInT:
            plain(out);
            drawSceneWith(in, base, 1, 1, 0, Vec2(0, H * (1 - p)), 1);
            break;
        case TransitionType::MoveInB:
            plain(out);
            drawSceneWith(in, base, 1, 1, 0, Vec2(0, -H * (1 - p)), 1);
            break;
        case TransitionType::SlideInL:
            drawSceneWith(out, base, 1, 1, 0, Vec2(W * p, 0), 1);
            drawSceneWith(in, base, 1, 1, 0, Vec2(-W * (1 - p), 0), 1);
            break;
        case TransitionType::SlideInR:
            drawSceneWith(out, base, 1, 1, 0, Vec2(-W * p, 0), 1);
            drawSceneWith(in, base, 1, 1, 0, Vec2(W * (1 - p), 0), 1);
            break;
        case TransitionType::SlideInB:
            drawSceneWith(out, base, 1, 1, 0, Vec2(0, H * p), 1);
            drawSceneWith(in, base, 1, 1, 0, Vec2(0, -H * (1 - p)), 1);
            break;
        case TransitionType::SlideInT:
            drawSceneWith(out, base, 1, 1, 0, Vec2(0, -H * p), 1);
            drawSceneWith(in, base, 1, 1, 0, Vec2(0, H * (1 - p)), 1);
            break;
        case TransitionType::ShrinkGrow:
            drawSceneWith(out, base, 1 - p, 1 - p, 0, Vec2(W * 0.17f * p, 0), 1);
            drawSceneWith(in, base, p, p, 0, Vec2(-W * 0.17f * (1 - p), 0), 1);
            break;
        case TransitionType::FlipX:
        case TransitionType::ZoomFlipX: {
            float zoom = t->getType() == TransitionType::ZoomFlipX ? 1 - 0.5f * std::sin(p * kPi) : 1;
            float sq = std::fabs(std::cos(p * kPi));
            drawSceneWith(p < 0.5f ? out : in, base, sq * zoom, zoom, 0, Vec2(), 1);
            break;
        }
        case TransitionType::FlipY:
        case TransitionType::ZoomFlipY: {
            float zoom = t->getType() == TransitionType::ZoomFlipY ? 1 - 0.5f * std::sin(p * kPi) : 1;
            float sq = std::fabs(std::cos(p * kPi));
            drawSceneWith(p < 0.5f ? out : in, base, zoom, sq * zoom, 0, Vec2(), 1);
            break;
        }
        case TransitionType::FlipAngular: {
            float sq = std::fabs(std::cos(p * kPi));
            if (p < 0.5f)
                drawSceneWith(out, base, sq, 1, 0, Vec2(), 1);
            else
                drawSceneWith(in, base, 1, sq, 0, Vec2(), 1);
            break;
        }
        case TransitionType::Fade:
            // To black, then up from black.
            if (p < 0.5f) {
                plain(out);
                full(Color4F(0, 0, 0, p * 2));
            } else {
                plain(in);
                full(Color4F(0, 0, 0, (1 - p) * 2));
            }
            break;
        case TransitionType::CrossFade:
            drawSceneWith(out, base, 1, 1, 0, Vec2(), 1 - p);
            drawSceneWith(in, base, 1, 1, 0, Vec2(), p);
            break;
        case TransitionType::TurnOffTiles: {
            const int cols = 16, rows = 12;
            std::vector<int> order(cols * rows);
            for (int i = 0; i < int(order.size()); ++i)
                order[i] = i;
            std::mt19937 rng(12345);
            std::shuffle(order.begin(), order.end(), rng);
            std::vector<int> rank(order.size());
            for (int i = 0; i < int(order.size()); ++i)
                rank[order[i]] = i;
            int off = int(p * float(order.size()));
            outOverTiles(
                tiles(cols, rows, [&](int i, int j) { return rank[j * cols + i] >= off ? 1.f : 0.f; }));
            break;
        }
        case TransitionType::SplitCols:
        case TransitionType::SplitRows: {
            // Three strips of the old scene move away, alternately up and down (columns) or left and right.
            bool cols = t->getType() == TransitionType::SplitCols;
            plain(in);
            PixelRect saved = m_canvas->getScissor();
            for (int k = 0; k < 3; ++k) {
                float dir = (k % 2 == 0) ? 1.f : -1.f;
                Rect strip = cols ? Rect(W * k / 3, 0, W / 3, H) : Rect(0, H * k / 3, W, H / 3);
                Vec2 off = cols ? Vec2(0, dir * H * p) : Vec2(dir * W * p, 0);
                strip.origin += off;
                Vec2 a = base.apply(strip.origin), b = base.apply(Vec2(strip.getMaxX(), strip.getMaxY()));
                PixelRect pr{
                    int(std::floor(std::min(a.x, b.x) + 0.5f)), int(std::floor(std::min(a.y, b.y) + 0.5f)),
                    int(std::floor(std::max(a.x, b.x) + 0.5f)), int(std::floor(std::max(a.y, b.y) + 0.5f))};
                m_canvas->setScissor(saved.intersect(pr));
                if (!m_canvas->getScissor().empty()) drawSceneWith(out, base, 1, 1, 0, off, 1);
            }
            m_canvas->setScissor(saved);
            break;
        }
        case TransitionType::FadeTR:
        case TransitionType::FadeBL:
        case TransitionType::FadeUp:
        case TransitionType::FadeDown: {
            // Tiles of the old scene shrink away in a wave.
            const int cols = 16, rows = 12;
            TransitionType type = t->getType();
            auto factor = [&](int i, int j) {
                float pos;  // 0 where the wave starts, 1 where it ends
                switch (type) {
                    case TransitionType::FadeTR:
                        pos = float(i + j) / float(cols + rows - 2);
                        break;
                    case TransitionType::FadeBL:
                        pos = 1 - float(i + j) / float(cols + rows - 2);
                        break;
                    case TransitionType::FadeUp:
                        pos = float(j) / float(rows - 1);
                        break;
                    default:
                        pos = 1 - float(j) / float(rows - 1);
                        break;
                }
                // The wave front crosses the screen while p runs 0..1; each tile shrinks over a third of it.
                return 1 - (p * 1.5f - pos * 0.5f) / 1.0f * 1.0f;
            };
            outOverTiles(tiles(cols, rows, factor));
            break;
        }
        case TransitionType::PageTurn: {
            // The old page folds over from its right edge: its visible part narrows and darkens.
            plain(in);
            float keep = 1 - p;
            PixelRect saved = m_canvas->getScissor();
            Vec2 a = base.apply(Vec2(0, 0)), b = base.apply(Vec2(W * keep, H));
            m_canvas->setScissor(
                saved.intersect(PixelRect{int(std::min(a.x, b.x)), int(std::min(a.y, b.y)),
                                          int(std::max(a.x, b.x) + 0.5f), int(std::max(a.y, b.y))}));
            plain(out);
            m_canvas->setScissor(saved);
            // The back of the turning page.
            float fold = W * keep, width = std::min(W * p, W * keep) * 0.5f;
            std::vector<Vec2> back = {Vec2(fold - width, 0), Vec2(fold, 0), Vec2(fold, H),
                                      Vec2(fold - width, H)};
            for (auto& q : back)
                q = base.apply(q);
            fillPixelPolygon(back.data(), 4, Color4F(0.85f, 0.85f, 0.85f, 0.9f));
            break;
        }
        case TransitionType::Progress:
            // The plain progress transition shows the old scene until the middle, then the new one.
            plain(p < 0.5f ? out : in);
            break;
        case TransitionType::ProgressRadialCCW:
        case TransitionType::ProgressRadialCW:
            inOverClip(sector(Rect(0, 0, W, H), Vec2(W / 2, H / 2), p,
                              t->getType() == TransitionType::ProgressRadialCW),
                       false);
            break;
        case TransitionType::ProgressHorizontal:
            inOverClip({rectPoly(Rect(0, 0, W * p, H))}, false);
            break;
        case TransitionType::ProgressVertical:
            inOverClip({rectPoly(Rect(0, 0, W, H * p))}, false);
            break;
        case TransitionType::ProgressInOut:
            inOverClip({rectPoly(Rect(W / 2 * (1 - p), H / 2 * (1 - p), W * p, H * p))}, false);
            break;
        case TransitionType::ProgressOutIn:
            inOverClip({rectPoly(Rect(W / 2 * p, H / 2 * p, W * (1 - p), H * (1 - p)))}, true);
            break;
    }
}

void SoftwareRenderer::visit(Node* node, const AffineTransform& parent, const Tint& tint) {
    if (!node || !node->isVisible()) return;
    AffineTransform m = parent.concat(node->getNodeToParentTransform());
    ++m_nodes;
    node->sortAllChildren();
    const std::vector<Node*>& children = node->getChildren();
    auto* widget = dynamic_cast<ui::Widget*>(node);

    // Clipping around the children.
    int clips = 0;
    PixelRect savedScissor = m_canvas->getScissor();
    bool scissored = false;
    if (!m_stencilPass) {
        if (auto* cn = dynamic_cast<ClippingNode*>(node)) {
            if (Node* stencil = cn->getStencil()) {
                float th = cn->getAlphaThreshold();
                m_canvas->setStencilAlphaThreshold(th >= 1 ? -1 : int(th * 255));
                m_canvas->beginClip(cn->isInverted());
                m_stencilPass = true;
                visit(stencil, m, tint);
                m_stencilPass = false;
                m_canvas->endClipShape();
                ++clips;
            }
        } else if (auto* layout = dynamic_cast<ui::Layout*>(node); layout && layout->isClippingEnabled()) {
            Size cs = node->getContentSize();
            std::vector<Vec2> quad = rectPoly(Rect(0, 0, cs.width, cs.height));
            if (layout->getClippingType() == ui::Layout::ClippingType::SCISSOR) {
                float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
                for (auto& q : quad) {
                    Vec2 p = m.apply(q);
                    x0 = std::min(x0, p.x);
                    y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x);
                    y1 = std::max(y1, p.y);
                }
                PixelRect r{int(std::floor(x0 + 0.5f)), int(std::floor(y0 + 0.5f)),
                            int(std::floor(x1 + 0.5f)), int(std::floor(y1 + 0.5f))};
                m_canvas->setScissor(savedScissor.intersect(r));
                scissored = true;
            } else {
                m_canvas->setStencilAlphaThreshold(-1);
                m_canvas->beginClip(false);
                for (auto& q : quad)
                    q = m.apply(q);
                fillPixelPolygon(quad.data(), 4, Color4F(1, 1, 1, 1));
                m_canvas->endClipShape();
                ++clips;
            }
        }
    }

    static const std::vector<RefPtr<Node>> kNoParts;
    const std::vector<RefPtr<Node>>& parts = widget ? widget->getProtectedChildren() : kNoParts;

    if (!(scissored && m_canvas->getScissor().empty())) {
        size_t pi = 0, ci = 0;
        for (; pi < parts.size() && parts[pi]->getLocalZOrder() < 0; ++pi)
            visit(parts[pi].get(), m, tint);
        for (; ci < children.size() && children[ci]->getLocalZOrder() < 0; ++ci)
            visit(children[ci], m, tint);
        drawSelf(node, m, tint);
        for (; pi < parts.size(); ++pi)
            visit(parts[pi].get(), m, tint);
        for (; ci < children.size(); ++ci)
            visit(children[ci], m, tint);
        // A physics scene's debug view goes over everything in it.
        if (auto* scene = dynamic_cast<Scene*>(node); scene && scene->getPhysicsWorld() && !m_stencilPass)
            if (DrawNode* debug = scene->getPhysicsWorld()->updateDebugDraw())
                drawDrawNode(debug, m, tint.opacity);
    }

    while (clips-- > 0)
        m_canvas->popClip();
    if (scissored) m_canvas->setScissor(savedScissor);
}

void SoftwareRenderer::drawSelf(Node* node, const AffineTransform& m, const Tint& tint) {
    if (!node->isDrawable() && !dynamic_cast<ui::WebView*>(node)) return;
    const Color3B& dc = node->getDisplayedColor();
    Color4F color(dc.r / 255.f * tint.r, dc.g / 255.f * tint.g, dc.b / 255.f * tint.b,
                  node->getDisplayedOpacity() / 255.f * tint.opacity);
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        drawSprite(sprite, m, color, nullptr, nullptr);
    } else if (dynamic_cast<LayerGradient*>(node)) {
        drawGradient(node, m, tint);
    } else if (dynamic_cast<LayerColor*>(node)) {
        Size cs = node->getContentSize();
        std::vector<Vec2> quad = rectPoly(Rect(0, 0, cs.width, cs.height));
        fillNodePolygon(quad.data(), 4, m, color);
    } else if (dynamic_cast<Label*>(node)) {
        drawLabel(node, m, color);
    } else if (dynamic_cast<Scale9Sprite*>(node)) {
        drawScale9(node, m, color);
    } else if (dynamic_cast<ProgressTimer*>(node)) {
        drawProgress(node, m, color);
    } else if (dynamic_cast<ParticleSystem*>(node)) {
        drawParticles(node, m, color);
    } else if (dynamic_cast<DrawNode*>(node)) {
        drawDrawNode(node, m, color.a);
    } else if (dynamic_cast<ui::WebView*>(node)) {
        drawWebView(node, m, color);
    }
}

void SoftwareRenderer::fillPixelPolygon(const Vec2* pts, int n, const Color4F& color) {
    if (n < 3) return;
    RasterVertex v[64];
    std::vector<RasterVertex> big;
    RasterVertex* out = v;
    if (n > 64) {
        big.resize(size_t(n));
        out = big.data();
    }
    for (int i = 0; i < n; ++i) {
        out[i].x = pts[i].x;
        out[i].y = pts[i].y;
        out[i].color = color;
    }
    ++m_polygons;
    m_canvas->fillPolygon(out, n, nullptr, nullptr);
}

void SoftwareRenderer::fillNodePolygon(const Vec2* pts, int n, const AffineTransform& m,
                                       const Color4F& color) {
    std::vector<Vec2> px(size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        px[size_t(i)] = m.apply(pts[i]);
    fillPixelPolygon(px.data(), n, color);
}

void SoftwareRenderer::fillNodeQuadColors(const Rect& r, const AffineTransform& m, const Color4F c[4]) {
    std::vector<Vec2> q = rectPoly(r);
    RasterVertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(q[size_t(i)]);
        v[i].x = p.x;
        v[i].y = p.y;
        v[i].color = c[i];
    }
    ++m_polygons;
    m_canvas->fillPolygon(v, 4, nullptr, nullptr);
}

void SoftwareRenderer::drawTexturedNodePolygon(const Vec2* pts, int n, const AffineTransform& m,
                                               const Texture2D* tex, const AffineTransform& nodeToTex,
                                               const PixelRect& clamp, const Color4F& color, bool additive) {
    if (n < 3 || !tex) return;
    ImageView iv = viewOf(tex);
    if (!iv.pixels) return;
    RasterVertex v[16];
    std::vector<RasterVertex> big;
    RasterVertex* out = v;
    if (n > 16) {
        big.resize(size_t(n));
        out = big.data();
    }
    for (int i = 0; i < n; ++i) {
        Vec2 p = m.apply(pts[i]);
        Vec2 uv = nodeToTex.apply(pts[i]);
        out[i].x = p.x;
        out[i].y = p.y;
        out[i].u = uv.x;
        out[i].v = uv.y;
        out[i].color = color;
    }
    ++m_polygons;
    m_canvas->fillPolygon(out, n, &iv, &clamp, additive);
}

void SoftwareRenderer::drawPixelLine(const Vec2& a, const Vec2& b, float width, const Color4F& color) {
    Vec2 d = b - a;
    float len = d.length();
    float hw = std::max(0.5f, width / 2);
    if (len < 1e-4f) {
        Vec2 q[4] = {a + Vec2(-hw, -hw), a + Vec2(hw, -hw), a + Vec2(hw, hw), a + Vec2(-hw, hw)};
        fillPixelPolygon(q, 4, color);
        return;
    }
    Vec2 nrm(-d.y / len * hw, d.x / len * hw);
    Vec2 q[4] = {a + nrm, b + nrm, b - nrm, a - nrm};
    fillPixelPolygon(q, 4, color);
}

void SoftwareRenderer::drawSprite(Sprite* sprite, const AffineTransform& m, const Color4F& color,
                                  const Rect* clipRect, const std::vector<std::vector<Vec2>>* polygons) {
    Texture2D* tex = sprite->getTexture();
    if (!tex) return;
    const Rect& region = sprite->getTextureRect();
    if (region.size.width <= 0 || region.size.height <= 0) return;
    bool rotated = sprite->isTextureRectRotated();
    Vec2 off = sprite->getOffsetPosition();
    Rect quad(off, region.size);
    AffineTransform map = regionMap(quad, region, rotated, sprite->isFlippedX(), sprite->isFlippedY());
    PixelRect clamp = regionClamp(region, rotated);
    if (polygons) {
        for (auto& poly : *polygons) {
            std::vector<Vec2> c = clipToRect(poly, quad);
            if (c.size() >= 3) drawTexturedNodePolygon(c.data(), int(c.size()), m, tex, map, clamp, color);
        }
        return;
    }
    std::vector<Vec2> pts = rectPoly(quad);
    if (clipRect) pts = clipToRect(pts, *clipRect);
    if (pts.size() >= 3) drawTexturedNodePolygon(pts.data(), int(pts.size()), m, tex, map, clamp, color);
}

const SoftwareRenderer::GlyphImage& SoftwareRenderer::glyph(int face, uint32_t codepoint, float pixelSize) {
    int sizeKey = int(std::lround(pixelSize * 4));
    auto key = std::make_tuple(face, codepoint, sizeKey);
    auto it = m_glyphs.find(key);
    if (it != m_glyphs.end()) return it->second;
    if (m_glyphs.size() > 8192) m_glyphs.clear();
    GlyphBitmap bm = FontCache::getInstance()->rasterize(face, codepoint, float(sizeKey) / 4);
    GlyphImage img;
    img.width = bm.width;
    img.height = bm.height;
    img.left = bm.left;
    img.top = bm.top;
    img.rgba.resize(size_t(bm.width) * size_t(bm.height) * 4);
    for (size_t i = 0; i < bm.alpha.size() && i * 4 + 3 < img.rgba.size(); ++i) {
        img.rgba[i * 4] = img.rgba[i * 4 + 1] = img.rgba[i * 4 + 2] = 255;
        img.rgba[i * 4 + 3] = bm.alpha[i];
    }
    return m_glyphs.emplace(key, std::move(img)).first->second;
}

void SoftwareRenderer::drawLabel(Node* node, const AffineTransform& m, const Color4F& color) {
    auto* label = static_cast<Label*>(node);
    Label::Type type = label->getLabelType();
    if (type == Label::Type::SYSTEM_FONT || type == Label::Type::TTF) {
        const Color4B& tc = label->getTextColor();
        Color4F c(color.r * tc.r / 255.f, color.g * tc.g / 255.f, color.b * tc.b / 255.f,
                  color.a * tc.a / 255.f);
        if (c.a <= 0 && !m_stencilPass) return;
        float k = std::max(0.01f, pixelScale(m));
        float size = label->getRenderFontSize();
        float px = std::clamp(size * k, 1.f, 512.f);
        float kk = px / std::max(0.01f, size);  // glyph pixels per node point
        for (const Label::Glyph& g : label->getGlyphs()) {
            int face = g.face >= 0 ? g.face : label->getFontFace();
            if (face < 0) continue;
            const GlyphImage& img = glyph(face, g.codepoint, px);
            if (img.width <= 0 || img.height <= 0) continue;
            Rect dest(g.pen.x + img.left / kk, g.pen.y + (img.top - img.height) / kk, img.width / kk,
                      img.height / kk);
            ImageView iv{img.rgba.data(), img.width, img.height, img.width * 4};
            AffineTransform map =
                regionMap(dest, Rect(0, 0, float(img.width), float(img.height)), false, false, false);
            std::vector<Vec2> pts = rectPoly(dest);
            RasterVertex v[4];
            for (int i = 0; i < 4; ++i) {
                Vec2 p = m.apply(pts[size_t(i)]), uv = map.apply(pts[size_t(i)]);
                v[i] = RasterVertex{p.x, p.y, uv.x, uv.y, c};
            }
            PixelRect clamp{0, 0, img.width, img.height};
            ++m_polygons;
            m_canvas->fillPolygon(v, 4, &iv, &clamp);
        }
        return;
    }
    for (const Label::Glyph& g : label->getGlyphs()) {
        Texture2D* tex = label->getTexture(g.page);
        if (!tex || g.dest.size.width <= 0 || g.dest.size.height <= 0) continue;
        AffineTransform map = regionMap(g.dest, g.source, false, false, false);
        std::vector<Vec2> pts = rectPoly(g.dest);
        drawTexturedNodePolygon(pts.data(), 4, m, tex, map, regionClamp(g.source, false), color);
    }
}

void SoftwareRenderer::drawScale9(Node* node, const AffineTransform& m, const Color4F& color) {
    auto* s9 = static_cast<Scale9Sprite*>(node);
    SpriteFrame* frame = s9->getSpriteFrame();
    if (!frame || !frame->getTexture()) return;
    const Rect& region = frame->getRect();
    bool rotated = frame->isRotated();
    Size orig = frame->getOriginalSize();
    if (orig.width <= 0 || orig.height <= 0) orig = region.size;
    // The trimmed image inside the untrimmed frame (y down).
    float tx0 = (orig.width - region.size.width) / 2 + frame->getOffset().x;
    float ty0 = (orig.height - region.size.height) / 2 - frame->getOffset().y;
    Rect trimmed(tx0, ty0, region.size.width, region.size.height);
    PixelRect clamp = regionClamp(region, rotated);
    for (const Scale9Sprite::Patch& patch : s9->getPatches()) {
        const Rect& s = patch.source;
        const Rect& d = patch.dest;
        if (s.size.width <= 0 || s.size.height <= 0 || d.size.width <= 0 || d.size.height <= 0) continue;
        float x0 = std::max(s.getMinX(), trimmed.getMinX()), x1 = std::min(s.getMaxX(), trimmed.getMaxX());
        float y0 = std::max(s.getMinY(), trimmed.getMinY()), y1 = std::min(s.getMaxY(), trimmed.getMaxY());
        if (x1 <= x0 || y1 <= y0) continue;
        float kx = d.size.width / s.size.width, ky = d.size.height / s.size.height;
        // Destination of the trimmed part of the patch (source y down, destination y up).
        Rect dest(d.origin.x + (x0 - s.origin.x) * kx, d.origin.y + d.size.height - (y1 - s.origin.y) * ky,
                  (x1 - x0) * kx, (y1 - y0) * ky);
        Rect src(region.origin.x + (x0 - tx0), region.origin.y + (y0 - ty0), x1 - x0, y1 - y0);
        if (rotated) {
            // Within a clockwise-stored frame an upright sub-rect moves as the frame does.
            float ux = x0 - tx0, uy = y0 - ty0;
            src = Rect(region.origin.x + (region.size.height - (uy + (y1 - y0))), region.origin.y + ux,
                       x1 - x0, y1 - y0);
        }
        AffineTransform map = regionMap(dest, src, rotated, false, false);
        std::vector<Vec2> pts = rectPoly(dest);
        drawTexturedNodePolygon(pts.data(), 4, m, frame->getTexture(), map, clamp, color);
    }
}

void SoftwareRenderer::drawProgress(Node* node, const AffineTransform& m, const Color4F& color) {
    auto* pt = static_cast<ProgressTimer*>(node);
    Sprite* sprite = pt->getSprite();
    if (!sprite) return;
    // The timer passes its colour and opacity on to the sprite, so the timer's own values are the ones shown.
    const Color4F& c = color;
    float pct = pt->getPercentage() / 100.f;
    if (pct <= 0) return;
    Size cs = sprite->getContentSize();
    Rect bounds(0, 0, cs.width, cs.height);
    if (pt->getType() == ProgressTimer::Type::BAR) {
        Rect bar = pt->getBarRect();
        drawSprite(sprite, m, c, &bar, nullptr);
        return;
    }
    Vec2 mid(bounds.size.width * pt->getMidpoint().x, bounds.size.height * pt->getMidpoint().y);
    auto polys = sector(bounds, mid, pct, !pt->isReverseDirection());
    drawSprite(sprite, m, c, nullptr, &polys);
}

void SoftwareRenderer::drawParticles(Node* node, const AffineTransform& m, const Color4F& color) {
    auto* ps = static_cast<ParticleSystem*>(node);
    const Texture2D* tex = ps->getTexture() ? ps->getTexture() : defaultParticleTexture();
    bool additive = ps->getConfig().blendDestination == 1;
    Rect region(0, 0, float(tex->getPixelsWide()), float(tex->getPixelsHigh()));
    PixelRect clamp = regionClamp(region, false);
    for (const Particle& p : ps->getParticles()) {
        if (p.size <= 0) continue;
        Vec2 c = ps->getParticleDrawPosition(p);
        float h = p.size / 2;
        Rect quad(c.x - h, c.y - h, p.size, p.size);
        AffineTransform map = regionMap(quad, region, false, false, false);
        std::vector<Vec2> pts = rectPoly(quad);
        if (p.rotation != 0) {
            // Rotates the corners about the centre (clockwise); the texture map stays with the upright quad,
            // so the corners carry their own texture coordinates.
            float rad = degreesToRadians(p.rotation), cs = std::cos(rad), sn = std::sin(rad);
            RasterVertex v[4];
            ImageView iv = viewOf(tex);
            for (int i = 0; i < 4; ++i) {
                Vec2 d = pts[size_t(i)] - c;
                Vec2 r(c.x + d.x * cs + d.y * sn, c.y - d.x * sn + d.y * cs);
                Vec2 px = m.apply(r), uv = map.apply(pts[size_t(i)]);
                Color4F pc(p.color.r * color.r, p.color.g * color.g, p.color.b * color.b,
                           p.color.a * color.a);
                v[i] = RasterVertex{px.x, px.y, uv.x, uv.y, pc};
            }
            ++m_polygons;
            m_canvas->fillPolygon(v, 4, &iv, &clamp, additive);
            continue;
        }
        Color4F pc(p.color.r * color.r, p.color.g * color.g, p.color.b * color.b, p.color.a * color.a);
        drawTexturedNodePolygon(pts.data(), 4, m, tex, map, clamp, pc, additive);
    }
}

void SoftwareRenderer::drawDrawNode(Node* node, const AffineTransform& m, float opacity) {
    auto* dn = static_cast<DrawNode*>(node);
    float k = pixelScale(m);
    for (const DrawNode::Primitive& pr : dn->getPrimitives()) {
        Color4F c = pr.color;
        c.a *= opacity;
        float width = std::max(1.f, pr.lineWidth * k);
        using Kind = DrawNode::Primitive::Kind;
        switch (pr.kind) {
            case Kind::LINE:
                drawPixelLine(m.apply(pr.from), m.apply(pr.to), width, c);
                break;
            case Kind::RECT: {
                Vec2 a = pr.from, b = pr.to;
                Vec2 q[4] = {a, Vec2(b.x, a.y), b, Vec2(a.x, b.y)};
                for (int i = 0; i < 4; ++i)
                    drawPixelLine(m.apply(q[i]), m.apply(q[(i + 1) % 4]), width, c);
                break;
            }
            case Kind::CIRCLE:
                for (size_t i = 0; i + 1 < pr.vertices.size(); ++i)
                    drawPixelLine(m.apply(pr.vertices[i]), m.apply(pr.vertices[i + 1]), width, c);
                break;
            case Kind::SEGMENT:
            case Kind::DOT: {
                float r = pr.radius;
                auto disc = [&](const Vec2& centre) {
                    std::vector<Vec2> pts;
                    for (int i = 0; i < 32; ++i) {
                        float a = float(i) / 32 * 2 * kPi;
                        pts.push_back(m.apply(Vec2(centre.x + std::cos(a) * r, centre.y + std::sin(a) * r)));
                    }
                    fillPixelPolygon(pts.data(), int(pts.size()), c);
                };
                if (pr.kind == Kind::DOT) {
                    disc(pr.from);
                    break;
                }
                Vec2 d = pr.to - pr.from;
                float len = d.length();
                if (len > 1e-5f) {
                    Vec2 nrm(-d.y / len * r, d.x / len * r);
                    Vec2 q[4] = {m.apply(pr.from + nrm), m.apply(pr.to + nrm), m.apply(pr.to - nrm),
                                 m.apply(pr.from - nrm)};
                    fillPixelPolygon(q, 4, c);
                }
                disc(pr.from);
                disc(pr.to);
                break;
            }
            case Kind::POINT: {
                float h = std::max(0.5f, pr.pointSize * k / 2);
                Vec2 p = m.apply(pr.from);
                Vec2 q[4] = {p + Vec2(-h, -h), p + Vec2(h, -h), p + Vec2(h, h), p + Vec2(-h, h)};
                fillPixelPolygon(q, 4, c);
                break;
            }
        }
    }
}

void SoftwareRenderer::drawGradient(Node* node, const AffineTransform& m, const Tint& tint) {
    auto* g = static_cast<LayerGradient*>(node);
    Vec2 u = g->getVector();
    float len = u.length();
    const float c = std::sqrt(2.0f);
    u = len > 0 ? u / len : Vec2(0, -1);
    if (g->isCompressedInterpolation()) {
        float h2 = 1 / (std::fabs(u.x) + std::fabs(u.y));
        u = u * (h2 * c);
    }
    float op = node->getDisplayedOpacity() / 255.f * tint.opacity;
    // The node colour is the start colour here; the ends carry the colours.
    auto mk = [&](const Color3B& col, uint8_t a) {
        return Color4F(col.r / 255.f * tint.r, col.g / 255.f * tint.g, col.b / 255.f * tint.b,
                       a / 255.f * op);
    };
    Color4F S = mk(g->getStartColor(), g->getStartOpacity()), E = mk(g->getEndColor(), g->getEndOpacity());
    auto at = [&](float f) {
        f = std::clamp(f, 0.f, 1.f);
        return Color4F(E.r + (S.r - E.r) * f, E.g + (S.g - E.g) * f, E.b + (S.b - E.b) * f,
                       E.a + (S.a - E.a) * f);
    };
    // Corners in rectPoly order: bottom-left, bottom-right, top-right, top-left.
    Color4F cols[4] = {at((c + u.x + u.y) / (2 * c)), at((c - u.x + u.y) / (2 * c)),
                       at((c - u.x - u.y) / (2 * c)), at((c + u.x - u.y) / (2 * c))};
    Size cs = node->getContentSize();
    fillNodeQuadColors(Rect(0, 0, cs.width, cs.height), m, cols);
}

}  // namespace engine
