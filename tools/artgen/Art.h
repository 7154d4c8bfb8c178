#pragma once
// Drawing helpers shared by the art sets of artgen (see ArtSet below).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/render/Canvas.h"

namespace artgen {

using engine::Canvas;
using engine::Color4F;
using engine::Vec2;

constexpr float kPi = 3.14159265f;

Color4F hex(unsigned rgb, float a = 1);

// Drawing on a canvas in image coordinates (y down).
struct Painter {
    Canvas& c;
    void poly(const std::vector<Vec2>& pts, const Color4F& col);
    void rect(float x, float y, float w, float h, const Color4F& col);
    void circle(float cx, float cy, float r, const Color4F& col);
    // A rounded rectangle: one convex outline, so translucent colours blend once.
    void rounded(float x, float y, float w, float h, float r, const Color4F& col);
    void vgradient(float x, float y, float w, float h, const Color4F& top, const Color4F& bottom);
    // Text centred on (cx, cy) through the installed CJK font.
    void text(const std::string& s, float cx, float cy, float size, const Color4F& col);
};

void suitShape(Painter& p, const std::string& suit, float cx, float cy, float s, const Color4F& col);

// One frame of a sprite sheet.
struct Frame {
    std::string name;
    int w, h;
    std::function<void(Painter&, float w, float h)> draw;
    int x = 0, y = 0;
};

// Packs the frames, draws them into DIR/NAME.png and writes DIR/NAME.plist.
void sheet(const std::string& dir, const std::string& name, std::vector<Frame>& frames, int width = 512);
// One image file of the given size.
void image(const std::string& path, int w, int h, const std::function<void(Painter&)>& draw);
// A short sweep tone as WAV data (the game names sounds .mp3; SDL_mixer tells formats by content).
void tone(const std::string& path, float seconds, float freq, float freq2);

// An art set draws its files under the output resource root. Each area of the game registers its own
// in its own file: `static artgen::ArtSet reg("table", [](const std::string& out) {...});`. Sets run in
// name order, so the output does not depend on link order.
struct ArtSet {
    ArtSet(const char* name, std::function<void(const std::string& out)> draw);
};

}  // namespace artgen
