#pragma once
// What the software rasteriser and the GL backend share to give the same pixels: the 8-bit rounding of
// colours and the attribute planes (texture positions, colours) fitted on a polygon's vertices.
#include <algorithm>
#include <cmath>

#include "engine/render/Canvas.h"

namespace engine {
namespace raster {

inline int to8(float f) {
    return std::clamp(int(f * 255.f + 0.5f), 0, 255);
}

// attr(x, y) = base + dx * (x - x0) + dy * (y - y0), fitted on three vertices.
struct Plane {
    float x0 = 0, y0 = 0;
    float base = 0, dx = 0, dy = 0;
    float at(float x, float y) const { return base + dx * (x - x0) + dy * (y - y0); }
};

struct Gradients {
    bool ok = false;
    float x0 = 0, y0 = 0;
    float e1x = 0, e1y = 0, e2x = 0, e2y = 0, det = 0;
    int i0 = 0, i1 = 1, i2 = 2;
    Plane plane(float a0, float a1, float a2) const {
        Plane p;
        p.x0 = x0;
        p.y0 = y0;
        p.base = a0;
        if (ok) {
            float d1 = a1 - a0, d2 = a2 - a0;
            p.dx = (d1 * e2y - d2 * e1y) / det;
            p.dy = (d2 * e1x - d1 * e2x) / det;
        }
        return p;
    }
};

inline Gradients fitGradients(const RasterVertex* v, int n) {
    Gradients g;
    // The first vertex triple with a real area.
    for (int k = 2; k < n && !g.ok; ++k) {
        for (int j = 1; j < k && !g.ok; ++j) {
            float e1x = v[j].x - v[0].x, e1y = v[j].y - v[0].y;
            float e2x = v[k].x - v[0].x, e2y = v[k].y - v[0].y;
            float det = e1x * e2y - e2x * e1y;
            if (std::fabs(det) > 1e-6f) {
                g = {true, v[0].x, v[0].y, e1x, e1y, e2x, e2y, det, 0, j, k};
            }
        }
    }
    if (!g.ok) {
        g.x0 = v[0].x;
        g.y0 = v[0].y;
    }
    return g;
}

}  // namespace raster
}  // namespace engine
