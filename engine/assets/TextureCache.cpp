/*
 * Keeps decoded textures in one map keyed by full path, or by the key as written when the search
 * finds no file. Loading tries a short-lived table of names already asked for, then the map, and
 * decodes the file last. That table holds plain pointers owned by the map, so whatever adds or
 * removes textures empties it first.
 */
#include "engine/assets/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

TextureCache* TextureCache::getInstance() {
    static TextureCache instance;
    return &instance;
}

std::string TextureCache::resolveKey(const std::string& key) const {
    if (key.empty()) return key;
    std::string full = FileUtils::getInstance()->fullPathForFilename(key);
    return full.empty() ? key : full;
}

Texture2D* TextureCache::addImage(const std::string& path) {
    if (path.empty()) return nullptr;
    const uint64_t generation = FileUtils::LookupScope::generation();
    // A new generation may resolve the same names to other files, so remembered names are dropped;
    // at 0 the table is neither read nor filled.
    if (generation != m_resolvedGeneration) {
        forgetResolved();
        m_resolvedGeneration = generation;
    }
    if (generation != 0) {
        auto hit = m_resolved.find(path);
        if (hit != m_resolved.end()) return hit->second;
    }
    FileUtils* files = FileUtils::getInstance();
    std::string full = files->fullPathForFilename(path);
    // Only a name the scope found (or an absolute path) resolves the same way next time; a name not found
    // may yet appear on the search paths.
    const bool repeatable = generation != 0 && !full.empty();
    if (full.empty()) full = path;
    auto it = m_textures.find(full);
    if (it != m_textures.end()) {
        // Only a map hit is remembered: within one generation, the first call decodes, the second
        // lands here and the third returns from m_resolved.
        if (repeatable) m_resolved.emplace(path, it->second.get());
        return it->second.get();
    }
    if (!files->isFileExist(full)) {
        log("TextureCache: can't find image %s", path.c_str());
        return nullptr;
    }
    Texture2D* tex = Texture2D::createWithFile(full);
    if (!tex) {
        log("TextureCache: can't decode image %s", full.c_str());
        return nullptr;
    }
    forgetResolved();
    m_textures[full] = tex;
    return tex;
}

void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (!texture || key.empty()) return;
    forgetResolved();
    m_textures[resolveKey(key)] = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = m_textures.find(resolveKey(key));
    // A key stored unresolved stays under its written form, even if a file of that name later
    // turns up and resolveKey gives a full path.
    if (it == m_textures.end()) it = m_textures.find(key);
    return it == m_textures.end() ? nullptr : it->second.get();
}

std::string TextureCache::getKeyForTexture(const Texture2D* texture) const {
    for (auto& [key, tex] : m_textures)
        if (tex.get() == texture) return key;
    return "";
}

void TextureCache::removeAllTextures() {
    forgetResolved();
    m_textures.clear();
}

void TextureCache::removeUnusedTextures() {
    forgetResolved();
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // A count of 1 is the map's own reference.
        if (it->second->getReferenceCount() == 1)
            it = m_textures.erase(it);
        else
            ++it;
    }
}

// Scans the whole map, since one texture may be cached under several keys.
void TextureCache::removeTexture(Texture2D* texture) {
    forgetResolved();
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second.get() == texture)
            it = m_textures.erase(it);
        else
            ++it;
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    forgetResolved();
    // The written key is tried only when the resolved one erased nothing, so at most one entry
    // goes.
    if (m_textures.erase(resolveKey(key)) == 0) m_textures.erase(key);
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string out;
    size_t total = 0;
    for (auto& [key, tex] : m_textures) {
        size_t bytes = tex->getByteSize();
        total += bytes;
        out += stringFormat("\"%s\" rc=%u %d x %d %zu bytes\n", key.c_str(), tex->getReferenceCount(),
                            tex->getPixelsWide(), tex->getPixelsHigh(), bytes);
    }
    // KB here is 1024 bytes: a total of 1536 prints as 1.50 KB.
    out += stringFormat("TextureCache: %zu textures, %zu bytes (%.2f KB)", m_textures.size(), total,
                        double(total) / 1024.0);
    return out;
}

}  // namespace engine
