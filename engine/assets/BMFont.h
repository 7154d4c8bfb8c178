#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"

namespace engine {

struct BMFontChar {
    uint32_t id = 0;
    Rect rect;  // in the page image, pixels, y down
    int xoffset = 0;
    int yoffset = 0;
    int xadvance = 0;
    int page = 0;
};

// A bitmap font descriptor in the text ".fnt" format: "info", "common", "page", "chars", "char" and
// "kerning" lines of key=value pairs (values may be quoted). Loaded fonts are cached by full path.
class BMFont : public Ref {
  public:
    // Cached load through the search paths; null (logged) when the file is missing or has no "common" line.
    static BMFont* getOrLoad(const std::string& fntFile);
    static void purgeCache();
    // Parses descriptor text; page files are taken relative to `directory`. Null on malformed text.
    static BMFont* createWithString(const std::string& text, const std::string& directory);

    const std::string& getFace() const { return m_face; }
    int getFontSize() const { return m_size; }
    int getLineHeight() const { return m_lineHeight; }
    int getBase() const { return m_base; }
    int getScaleW() const { return m_scaleW; }
    int getScaleH() const { return m_scaleH; }
    // Page file paths (as written, joined to the descriptor's directory), by page id.
    const std::vector<std::string>& getPages() const { return m_pages; }
    // The page image through the texture cache (null when missing).
    Texture2D* getPageTexture(int page) const;
    const BMFontChar* getChar(uint32_t id) const;
    size_t getCharCount() const { return m_chars.size(); }
    int getKerning(uint32_t first, uint32_t second) const;

  private:
    BMFont() = default;
    bool parse(const std::string& text, const std::string& directory);
    std::string m_face;
    int m_size = 0, m_lineHeight = 0, m_base = 0, m_scaleW = 0, m_scaleH = 0;
    std::vector<std::string> m_pages;
    std::unordered_map<uint32_t, BMFontChar> m_chars;
    std::map<std::pair<uint32_t, uint32_t>, int> m_kernings;
};

}  // namespace engine
