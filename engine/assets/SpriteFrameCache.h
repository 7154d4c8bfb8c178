#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/SpriteFrame.h"
#include "engine/io/FileUtils.h"

namespace engine {

// Process-wide sprite frames by name (one namespace for all sheets). Sheets are XML property lists as
// sheet packers write them: a "frames" dictionary keyed by frame name, each frame in format 2
// ("frame", "offset", "rotated", "sourceSize") or format 3 ("textureRect", "spriteOffset", "textureRotated",
// "spriteSourceSize"; "spriteSize" optional), older formats 0/1 ("x", "y", "width", "height", "offsetX",
// "offsetY", "originalWidth", "originalHeight"; "frame", "offset", "sourceSize"), and a "metadata"
// dictionary naming the texture in "textureFileName" or "realTextureFileName". Without a texture name the
// texture is the sheet's path with ".png" in place of its extension. The texture is looked up next to the
// sheet first, then through the search paths.
class SpriteFrameCache {
  public:
    static SpriteFrameCache* getInstance();

    // Parses the sheet, loads its texture and registers its frames. A sheet already loaded is not read
    // again (returns true). False (logged) when the sheet or its texture cannot be read.
    bool addSpriteFramesWithFile(const std::string& plist);
    // Same with an explicit texture file.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // Registers (retains) a frame under a name, replacing any frame of that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    // Null when absent.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    size_t getSpriteFrameCount() const { return m_frames.size(); }

    // Removes every frame; the loaded-sheet marks go too.
    void removeSpriteFrames();
    // Removes the frames that only the cache holds.
    void removeUnusedSpriteFrames();
    void removeSpriteFrameByName(const std::string& name);
    // Removes the frames the sheet defined; the sheet can then be loaded again.
    void removeSpriteFramesFromFile(const std::string& plist);

  private:
    SpriteFrameCache() = default;
    std::string sheetKey(const std::string& plist) const;
    bool loadSheet(const std::string& key, const std::string& fullPath, const std::string& textureFile);
    void forgetFrame(const std::string& name);

    // FNV-1a, inline: frame names are short. (With std::hash<std::string> the standard library also finds
    // keys in small tables by comparing the name with every key; this keeps a hash and a comparison.)
    struct NameHash {
        size_t operator()(const std::string& name) const {
            uint64_t h = 14695981039346656037ull;
            for (unsigned char c : name)
                h = (h ^ c) * 1099511628211ull;
            return size_t(h);
        }
    };
    void forgetLastFound() const { m_lastFrame = nullptr; }
    std::unordered_map<std::string, RefPtr<SpriteFrame>, NameHash> m_frames;
    // The frame found last and its key in m_frames (nodes stay put until erased): a layout asks for the
    // same name twice in a row (to check it, then to show it).
    mutable const std::string* m_lastName = nullptr;
    mutable SpriteFrame* m_lastFrame = nullptr;
    // sheet key -> frame names it defined
    std::map<std::string, std::vector<std::string>> m_sheets;
    // Where each sheet name was found: each layout read asks for its sheets again (the table reads a card
    // for each one dealt), and a lookup is a system call.
    mutable FileUtils::Memo m_sheetPaths;
};

}  // namespace engine
