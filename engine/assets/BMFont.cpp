/*
 * Turns the text of a bitmap font descriptor into a reference-counted font and keeps loaded fonts
 * in one process-wide map. A load resolves the name to a full path, looks in the map, and on a
 * miss reads and parses the text. Parsing splits a line into a tag and its pairs, and the tag
 * decides which fields or tables are filled. After that the lookups just read those tables, while
 * page images are fetched from the texture cache when asked for.
 */
#include "engine/assets/BMFont.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

namespace {

std::unordered_map<std::string, RefPtr<BMFont>>& cache() {
    static std::unordered_map<std::string, RefPtr<BMFont>> fonts;
    return fonts;
}

// "char id=65 x=2 ..." -> tag "char" and the pairs; quoted values may hold spaces.
std::string readPairs(const std::string& line, std::unordered_map<std::string, std::string>& pairs) {
    size_t i = 0, n = line.size();
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    size_t start = i;
    while (i < n && line[i] != ' ' && line[i] != '\t')
        ++i;
    std::string tag = line.substr(start, i - start);
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t ks = i;
        while (i < n && line[i] != '=' && line[i] != ' ' && line[i] != '\t')
            ++i;
        std::string key = line.substr(ks, i - ks);
        // A bare word without '=' is dropped and the scan goes on; trailing blanks end up here
        // too, with an empty key at the end of the line.
        if (i >= n || line[i] != '=') continue;
        ++i;
        std::string value;
        if (i < n && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            // With no closing quote the value runs to the end of the line, and i becomes n + 1,
            // which the i < n tests still stop on.
            if (close == std::string::npos) close = n;
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t vs = i;
            while (i < n && line[i] != ' ' && line[i] != '\t')
                ++i;
            value = line.substr(vs, i - vs);
        }
        if (!key.empty()) pairs[key] = value;
    }
    return tag;
}

// Values outside the int range saturate (atoi of them is undefined, and so is abs of the lowest int).
int intOf(const std::unordered_map<std::string, std::string>& p, const char* key) {
    // An absent key and a value that is not a number both read as 0.
    auto it = p.find(key);
    if (it == p.end()) return 0;
    long long v = std::strtoll(it->second.c_str(), nullptr, 10);
    return int(std::clamp<long long>(v, -std::numeric_limits<int>::max(), std::numeric_limits<int>::max()));
}

}  // namespace

BMFont* BMFont::getOrLoad(const std::string& fntFile) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(fntFile);
    if (full.empty()) {
        log("BMFont: can't find %s", fntFile.c_str());
        return nullptr;
    }
    // The key is the resolved path, so two names for the same file share one font. A failed load
    // is not stored and is tried again on the next call.
    auto it = cache().find(full);
    if (it != cache().end()) return it->second.get();
    std::string text = FileUtils::getInstance()->getStringFromFile(full);
    size_t slash = full.rfind('/');
    // The trailing slash stays, since page names are appended directly: "fonts/a.fnt" gives
    // "fonts/".
    BMFont* font = createWithString(text, slash == std::string::npos ? "" : full.substr(0, slash + 1));
    if (!font) {
        log("BMFont: can't parse %s", full.c_str());
        return nullptr;
    }
    cache()[full] = font;
    return font;
}

void BMFont::purgeCache() {
    cache().clear();
}

BMFont* BMFont::createWithString(const std::string& text, const std::string& directory) {
    auto* f = new BMFont();
    if (!f->parse(text, directory)) {
        delete f;
        return nullptr;
    }
    f->autorelease();
    return f;
}

// Succeeds once a "common" line was seen, even with no glyphs. Unknown tags are skipped, and a
// repeated glyph or pair replaces the earlier one.
bool BMFont::parse(const std::string& text, const std::string& directory) {
    std::istringstream in(text);
    std::string line;
    bool haveCommon = false;
    while (std::getline(in, line)) {
        // getline leaves the '\r' of CRLF files, which would otherwise become part of the last
        // unquoted value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::unordered_map<std::string, std::string> p;
        std::string tag = readPairs(line, p);
        if (tag == "info") {
            m_face = p["face"];
            m_size = std::abs(intOf(p, "size"));
        } else if (tag == "common") {
            haveCommon = true;
            m_lineHeight = intOf(p, "lineHeight");
            m_base = intOf(p, "base");
            m_scaleW = intOf(p, "scaleW");
            m_scaleH = intOf(p, "scaleH");
        } else if (tag == "page") {
            int id = intOf(p, "id");
            // The limit keeps a page id from growing the vector beyond 256 entries.
            if (id < 0 || id > 255) continue;
            // Skipped ids stay as empty strings: a lone page 2 gives three entries, and
            // getPageTexture returns null for 0 and 1.
            if (m_pages.size() <= size_t(id)) m_pages.resize(size_t(id) + 1);
            m_pages[size_t(id)] = directory + p["file"];
        } else if (tag == "char") {
            BMFontChar c;
            c.id = uint32_t(intOf(p, "id"));
            c.rect = Rect(float(intOf(p, "x")), float(intOf(p, "y")), float(intOf(p, "width")),
                          float(intOf(p, "height")));
            c.xoffset = intOf(p, "xoffset");
            c.yoffset = intOf(p, "yoffset");
            c.xadvance = intOf(p, "xadvance");
            c.page = intOf(p, "page");
            m_chars[c.id] = c;
        } else if (tag == "kerning") {
            m_kernings[{uint32_t(intOf(p, "first")), uint32_t(intOf(p, "second"))}] = intOf(p, "amount");
        }
    }
    return haveCommon;
}

Texture2D* BMFont::getPageTexture(int page) const {
    if (page < 0 || size_t(page) >= m_pages.size() || m_pages[size_t(page)].empty()) return nullptr;
    return TextureCache::getInstance()->addImage(m_pages[size_t(page)]);
}

// The pointer leads into the font's own table, so it must not outlive the font.
const BMFontChar* BMFont::getChar(uint32_t id) const {
    auto it = m_chars.find(id);
    return it == m_chars.end() ? nullptr : &it->second;
}

int BMFont::getKerning(uint32_t first, uint32_t second) const {
    auto it = m_kernings.find({first, second});
    return it == m_kernings.end() ? 0 : it->second;
}

}  // namespace engine
