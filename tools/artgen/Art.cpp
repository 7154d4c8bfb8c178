/*
 * Generates art and sound files from drawing code. An ArtSet constructor files a callback under a
 * name, and main runs each callback with the output folder. Callbacks can use image for a single
 * PNG, sheet for packed frames with a plist, and tone for a WAV. Painter's shapes come down to
 * polygons filled on a Canvas, in pixels with y growing downwards.
 */
#include "tools/artgen/Art.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/assets/FontCache.h"
#include "engine/assets/TextLayout.h"
#include "engine/render/PngWriter.h"

using engine::RasterVertex;
namespace fs = std::filesystem;

namespace artgen {

// Takes 0xRRGGBB with alpha apart: 0xFF8000 gives red 1, green 128/255 or about 0.5, and blue 0.
// Bits above the lowest 24 are ignored.
Color4F hex(unsigned rgb, float a) {
    return Color4F(((rgb >> 16) & 255) / 255.f, ((rgb >> 8) & 255) / 255.f, (rgb & 255) / 255.f, a);
}

void Painter::poly(const std::vector<Vec2>& pts, const Color4F& col) {
    std::vector<RasterVertex> v;
    for (auto& p : pts)
        v.push_back(RasterVertex{p.x, p.y, 0, 0, col});
    c.fillPolygon(v.data(), int(v.size()), nullptr, nullptr);
}
void Painter::rect(float x, float y, float w, float h, const Color4F& col) {
    poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, col);
}
// A polygon of 48 corners, one each 7.5 degrees. Its edges run at most about 0.2 percent of the
// radius inside the true circle, some 0.2 pixels at radius 100.
void Painter::circle(float cx, float cy, float r, const Color4F& col) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 48; ++i)
        pts.push_back({cx + r * std::cos(i * 2 * kPi / 48), cy + r * std::sin(i * 2 * kPi / 48)});
    poly(pts, col);
}
// A rounded rectangle: one convex outline, so translucent colours blend once.
void Painter::rounded(float x, float y, float w, float h, float r, const Color4F& col) {
    // Limits the radius to half the shorter side, or the corner arcs would cross: a 100 x 20 box
    // asked for radius 15 gets 10.
    r = std::min(r, std::min(w, h) / 2);
    std::vector<Vec2> pts;
    // Top right, bottom right, bottom left, top left, an order that must match the angles below.
    const Vec2 centres[4] = {{x + w - r, y + r}, {x + w - r, y + h - r}, {x + r, y + h - r}, {x + r, y + r}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= 8; ++i) {
            // Corner k sweeps a quarter turn in eight steps, starting at (k - 1) * 90 degrees.
            // With y downwards k = 0 goes from -90, straight up, to 0, straight right, and k = 1
            // carries on from there, so the 36 points form one outline without crossing.
            float a = (k - 1) * kPi / 2 + i * (kPi / 2) / 8;
            pts.push_back({centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a)});
        }
    poly(pts, col);
}
void Painter::vgradient(float x, float y, float w, float h, const Color4F& top, const Color4F& bottom) {
    // The two upper corners carry one colour and the two lower ones the other; the fill blends
    // between them.
    RasterVertex v[4] = {
        {x, y, 0, 0, top}, {x + w, y, 0, 0, top}, {x + w, y + h, 0, 0, bottom}, {x, y + h, 0, 0, bottom}};
    c.fillPolygon(v, 4, nullptr, nullptr);
}
// Text centred on (cx, cy) through the installed CJK font.
void Painter::text(const std::string& s, float cx, float cy, float size, const Color4F& col) {
    auto* fonts = engine::FontCache::getInstance();
    int face = fonts->faceForPath(fonts->resolveSystemFont("Arial"));
    // Without a usable font the text is left out and the rest of the picture is still drawn.
    if (face < 0) return;
    auto cps = engine::utf8ToCodepoints(s);
    // The width is measured first, with the same face for each character as the drawing pass uses,
    // or the line would sit off centre.
    float width = 0;
    for (uint32_t cp : cps)
        width += fonts->getAdvance(fonts->faceForCodepoint(face, cp), cp, size);
    engine::FontMetrics m = fonts->getMetrics(face, size);
    // Puts the middle of the line's height on cy. With ascender 16 and descender -4 the baseline
    // is at cy + 6, so the line reaches from cy - 10 to cy + 10.
    float pen = cx - width / 2, base = cy + (m.ascender + m.descender) / 2;
    for (uint32_t cp : cps) {
        int f = fonts->faceForCodepoint(face, cp);
        engine::GlyphBitmap g = fonts->rasterize(f, cp, size);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                float a = g.alpha[size_t(y) * g.width + x] / 255.f;
                if (a <= 0) continue;
                // The bitmap's top row lies g.top pixels above the baseline, and its left column
                // g.left pixels from the pen.
                float px = pen + g.left + x, py = base - g.top + y;
                // One unit square per covered pixel, with the glyph's coverage scaling the alpha
                // of the colour.
                rect(px, py, 1, 1, Color4F(col.r, col.g, col.b, col.a * a));
            }
        pen += fonts->getAdvance(f, cp, size);
    }
}

// Draws a suit around (cx, cy) reaching about s from the centre. Any name other than diamond,
// heart or spade draws a club. All but the diamond are built of overlapping pieces, so only an
// opaque colour gives them an even tone.
void suitShape(Painter& p, const std::string& suit, float cx, float cy, float s, const Color4F& col) {
    if (suit == "diamond") {
        p.poly({{cx, cy - s}, {cx + s * 0.72f, cy}, {cx, cy + s}, {cx - s * 0.72f, cy}}, col);
    } else if (suit == "heart") {
        p.circle(cx - s * 0.45f, cy - s * 0.3f, s * 0.5f, col);
        p.circle(cx + s * 0.45f, cy - s * 0.3f, s * 0.5f, col);
        p.poly({{cx - s * 0.93f, cy - s * 0.12f}, {cx + s * 0.93f, cy - s * 0.12f}, {cx, cy + s * 0.95f}},
               col);
    } else if (suit == "spade") {
        p.circle(cx - s * 0.45f, cy + s * 0.2f, s * 0.48f, col);
        p.circle(cx + s * 0.45f, cy + s * 0.2f, s * 0.48f, col);
        p.poly({{cx - s * 0.9f, cy + s * 0.05f}, {cx, cy - s * 0.95f}, {cx + s * 0.9f, cy + s * 0.05f}}, col);
        p.poly({{cx - s * 0.12f, cy + s * 0.3f},
                {cx + s * 0.12f, cy + s * 0.3f},
                {cx + s * 0.35f, cy + s},
                {cx - s * 0.35f, cy + s}},
               col);
    } else {  // club
        p.circle(cx, cy - s * 0.45f, s * 0.42f, col);
        p.circle(cx - s * 0.48f, cy + s * 0.15f, s * 0.42f, col);
        p.circle(cx + s * 0.48f, cy + s * 0.15f, s * 0.42f, col);
        p.poly(
            {{cx - s * 0.12f, cy}, {cx + s * 0.12f, cy}, {cx + s * 0.35f, cy + s}, {cx - s * 0.35f, cy + s}},
            col);
    }
}

// Frames are stored neither trimmed nor turned, hence the zero offset and a source size equal to
// the frame size. A 32 x 48 frame at (10, 0) is written as {{10,0},{32,48}}.
static void writePlist(const std::string& path, const std::string& texture, const std::vector<Frame>& frames,
                       int tw, int th) {
    std::ofstream f(path);
    f << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n  <key>frames</key>\n  <dict>\n";
    for (auto& fr : frames) {
        f << "    <key>" << fr.name << "</key>\n    <dict>\n"
          << "      <key>frame</key><string>{{" << fr.x << "," << fr.y << "},{" << fr.w << "," << fr.h
          << "}}</string>\n"
          << "      <key>offset</key><string>{0,0}</string>\n"
          << "      <key>rotated</key><false/>\n"
          << "      <key>sourceColorRect</key><string>{{0,0},{" << fr.w << "," << fr.h << "}}</string>\n"
          << "      <key>sourceSize</key><string>{" << fr.w << "," << fr.h << "}</string>\n    </dict>\n";
    }
    f << "  </dict>\n  <key>metadata</key>\n  <dict>\n    <key>format</key><integer>2</integer>\n"
      << "    <key>size</key><string>{" << tw << "," << th << "}</string>\n"
      << "    <key>textureFileName</key><string>" << texture << "</string>\n  </dict>\n</dict>\n</plist>\n";
}

// Shelf packing into a sheet of the given width; returns the height used.
static int pack(std::vector<Frame>& frames, int width) {
    // Frames keep their order, with one empty pixel between neighbours. For width 100, frames of
    // 60 x 20, 50 x 30 and 40 x 10 go to (0,0), (0,21) and (51,21): the second would end at 111
    // and so opens a new shelf, and the height returned is 21 + 30 = 51.
    int x = 0, y = 0, shelf = 0;
    for (auto& f : frames) {
        if (x + f.w > width) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        f.x = x;
        f.y = y;
        x += f.w + 1;
        shelf = std::max(shelf, f.h);
    }
    return y + shelf;
}

void image(const std::string& path, int w, int h, const std::function<void(Painter&)>& draw) {
    Canvas c(w, h);
    c.clear(engine::Color4B(0, 0, 0, 0));
    Painter p{c};
    draw(p);
    fs::create_directories(fs::path(path).parent_path());
    engine::savePng(c, path);
}

// Writes a mono 16-bit PCM WAV whose pitch glides evenly from freq to freq2.
void tone(const std::string& path, float seconds, float freq, float freq2) {
    const int rate = 22050;
    int n = int(seconds * rate);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    // Counts the bytes after this field: 36 of header and two per sample. Half a second is 11025
    // samples, so 22086 here and 22050 in the data chunk.
    u32(uint32_t(36 + n * 2));
    f.write("WAVEfmt ", 8);
    // Format chunk length, PCM, one channel, sample rate, bytes per second, bytes per sample
    // frame, bits per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    f.write("data", 4);
    u32(uint32_t(n * 2));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        float t = float(i) / float(n);
        // The phase is summed step by step, so the wave stays continuous while the frequency
        // changes.
        phase += 2 * kPi * (freq + (freq2 - freq) * t) / rate;
        // Rises over the first twentieth of the sound and falls evenly to zero, which avoids
        // clicks at both ends. It peaks at 0.95, so samples stay within 8550, well inside 16 bits.
        float env = std::min(1.f, t * 20) * (1 - t);
        u16(uint16_t(int16_t(9000 * env * std::sin(phase))));
    }
}

void sheet(const std::string& dir, const std::string& name, std::vector<Frame>& frames, int width) {
    // Must come first: it sets each frame's x and y, which the copy and the plist below read, and
    // gives the sheet's height.
    int height = pack(frames, width);
    Canvas out(width, height);
    out.clear(engine::Color4B(0, 0, 0, 0));
    for (auto& f : frames) {
        // Each frame is drawn on a canvas of its own size, so its callback works from (0, 0) and
        // can't paint over its neighbours in the sheet.
        Canvas one(f.w, f.h);
        one.clear(engine::Color4B(0, 0, 0, 0));
        Painter p{one};
        f.draw(p, float(f.w), float(f.h));
        // Copied row by row, four bytes a pixel, because the frame and the sheet have different
        // pitches.
        for (int y = 0; y < f.h; ++y)
            std::copy(one.data() + size_t(y) * one.pitch(),
                      one.data() + size_t(y) * one.pitch() + size_t(f.w) * 4,
                      out.data() + size_t(f.y + y) * out.pitch() + size_t(f.x) * 4);
    }
    fs::create_directories(dir);
    engine::savePng(out, dir + "/" + name + ".png");
    writePlist(dir + "/" + name + ".plist", name + ".png", frames, width, height);
    std::printf("artgen: %s: %zu frames in a %dx%d sheet\n", name.c_str(), frames.size(), width, height);
}

static std::map<std::string, std::function<void(const std::string&)>>& registry() {
    // Created on the first call, so an ArtSet built during static initialisation can register
    // whatever order the source files are initialised in.
    static std::map<std::string, std::function<void(const std::string&)>> sets;
    return sets;
}

ArtSet::ArtSet(const char* name, std::function<void(const std::string& out)> draw) {
    // A second set with the same name replaces the first.
    registry()[name] = std::move(draw);
}

}  // namespace artgen

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artgen OUTPUT_RESOURCES_DIR\n");
        return 2;
    }
    // The map is ordered by name, so the sets run in the same order on each run.
    for (auto& [name, draw] : artgen::registry())
        draw(argv[1]);
    return 0;
}
