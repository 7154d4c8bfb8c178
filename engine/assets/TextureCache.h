#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include "engine/assets/Texture2D.h"
#include "engine/base/RefPtr.h"

namespace engine {

// Process-wide cache of textures by key. Images are added by path: the path is resolved through the
// search paths and the full path is the key.
class TextureCache {
  public:
    static TextureCache* getInstance();

    // The cached texture for the path, decoding the file on first use; null (logged) when it cannot load.
    Texture2D* addImage(const std::string& path);
    // Caches a texture made elsewhere under a key (replacing any texture with that key).
    void addTexture(Texture2D* texture, const std::string& key);
    // The texture for a key as written (resolved through the search paths) or a full path; null when absent.
    Texture2D* getTextureForKey(const std::string& key) const;
    // The key a texture is cached under, "" when it is not cached.
    std::string getKeyForTexture(const Texture2D* texture) const;

    void removeAllTextures();
    // Removes the textures that only the cache holds.
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);
    size_t getTextureCount() const { return m_textures.size(); }

    // One line per texture, in key order:
    //   "<key>" rc=<references> <width> x <height> <bytes> bytes
    // then a total line: "TextureCache: <count> textures, <bytes> bytes (<kB> KB)".
    std::string getCachedTextureInfo() const;

  private:
    TextureCache() = default;
    std::string resolveKey(const std::string& key) const;
    void forgetResolved() { m_resolved.clear(); }
    std::map<std::string, RefPtr<Texture2D>> m_textures;
    // addImage hits by the path as asked, while a FileUtils lookup scope answers the same names
    // (m_resolvedGeneration) and no texture was added or removed: a layout names the same few images over
    // and over, and each would otherwise be resolved to its full path and looked up again.
    std::unordered_map<std::string, Texture2D*> m_resolved;
    uint64_t m_resolvedGeneration = 0;
};

}  // namespace engine
