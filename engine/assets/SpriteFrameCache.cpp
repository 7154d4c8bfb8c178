/*
 * Keeps sprite frames by name for the process and fills them from sheet files. A load resolves the
 * sheet name to a key, parses the property list, finds the texture, turns each entry into a frame
 * and last of all marks the sheet as loaded. The frame table, the sheet marks and the remembered
 * last lookup must agree, so code that replaces or erases frames first drops that lookup, and
 * removing a single frame also drops the mark of a sheet that lists it.
 */
#include "engine/assets/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/PlistValue.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"

namespace engine {

SpriteFrameCache* SpriteFrameCache::getInstance() {
    static SpriteFrameCache instance;
    return &instance;
}

std::string SpriteFrameCache::sheetKey(const std::string& plist) const {
    std::string full = m_sheetPaths.get(
        plist, [](const std::string& name) { return FileUtils::getInstance()->fullPathForFilename(name); });
    // A name that resolves to nothing is its own key, so the existence check in
    // addSpriteFramesWithFile fails on the name the caller gave.
    return full.empty() ? plist : full;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    return addSpriteFramesWithFile(plist, "");
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    if (plist.empty()) return false;
    std::string key = sheetKey(plist);
    // A loaded sheet returns here before textureFile is looked at, so a different texture takes
    // effect only after the sheet has been removed.
    if (m_sheets.count(key)) return true;
    if (!FileUtils::getInstance()->isFileExist(key)) {
        log("SpriteFrameCache: can't find sheet %s", plist.c_str());
        return false;
    }
    return loadSheet(key, key, textureFile);
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return m_sheets.count(sheetKey(plist)) > 0;
}

namespace {

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // The slash is kept so that a file name can be appended directly: "ui/cards.plist" gives
    // "ui/", and a path without a slash gives "".
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Frame geometry of one entry, whatever the sheet format.
bool readFrame(const PlistValue& d, Rect& rect, bool& rotated, Vec2& offset, Size& original) {
    if (!d.isDict()) return false;
    rotated = false;
    if (d.find("textureRect")) {  // format 3
        rect = parsePlistRect(d.getString("textureRect"));
        rotated = d.getBool("textureRotated");
        offset = parsePlistPoint(d.getString("spriteOffset"));
        original = parsePlistSize(d.getString("spriteSourceSize"));
        // spriteSize replaces only the size; the origin still comes from textureRect.
        if (d.find("spriteSize")) rect.size = parsePlistSize(d.getString("spriteSize"));
    } else if (d.find("frame")) {  // formats 1 and 2
        rect = parsePlistRect(d.getString("frame"));
        rotated = d.getBool("rotated");
        offset = parsePlistPoint(d.getString("offset"));
        original = parsePlistSize(d.getString("sourceSize"));
    } else if (d.find("x") && d.find("width")) {  // format 0
        rect = Rect(float(d.getDouble("x")), float(d.getDouble("y")), float(d.getDouble("width")),
                    float(d.getDouble("height")));
        offset = Vec2(float(d.getDouble("offsetX")), float(d.getDouble("offsetY")));
        original = Size(std::abs(float(d.getDouble("originalWidth"))),
                        std::abs(float(d.getDouble("originalHeight"))));
    } else {
        return false;
    }
    // One missing or non-positive side discards both: a 40x30 frame whose source size reads as
    // 64x0 gets 40x30, as if it had never been trimmed.
    if (original.width <= 0 || original.height <= 0) original = rect.size;
    return rect.size.width >= 0 && rect.size.height >= 0;
}

}  // namespace

bool SpriteFrameCache::loadSheet(const std::string& key, const std::string& fullPath,
                                 const std::string& textureFile) {
    std::string xml = FileUtils::getInstance()->getStringFromFile(fullPath);
    PlistValue root;
    std::string error;
    if (xml.empty() || !PlistValue::parse(xml, root, &error) || !root.isDict()) {
        log("SpriteFrameCache: can't read sheet %s (%s)", fullPath.c_str(),
            error.empty() ? "empty" : error.c_str());
        return false;
    }
    const PlistValue* frames = root.find("frames");
    if (!frames || !frames->isDict()) {
        log("SpriteFrameCache: sheet %s has no frames", fullPath.c_str());
        return false;
    }
    std::string texName = textureFile;
    if (texName.empty()) {
        if (const PlistValue* meta = root.find("metadata")) {
            texName = meta->getString("realTextureFileName");
            // realTextureFileName wins when both keys are present. An explicit textureFile skips
            // the metadata altogether.
            if (texName.empty()) texName = meta->getString("textureFileName");
        }
    }
    if (texName.empty()) {
        size_t dot = fullPath.rfind('.');
        texName = (dot == std::string::npos ? fullPath : fullPath.substr(0, dot)) + ".png";
    }
    // The texture sits next to the sheet, or else is found through the search paths.
    Texture2D* tex = nullptr;
    // An absolute name is used as it stands. That covers the ".png" name derived from an absolute
    // sheet path, which would otherwise get the directory twice.
    std::string local =
        FileUtils::getInstance()->isAbsolutePath(texName) ? texName : directoryOf(fullPath) + texName;
    if (FileUtils::getInstance()->isFileExist(local)) tex = TextureCache::getInstance()->addImage(local);
    if (!tex) tex = TextureCache::getInstance()->addImage(texName);
    if (!tex) {
        log("SpriteFrameCache: can't load texture %s of sheet %s", texName.c_str(), fullPath.c_str());
        return false;
    }
    std::vector<std::string> names;
    for (auto& [name, entry] : frames->dict) {
        Rect rect;
        bool rotated = false;
        Vec2 offset;
        Size original;
        if (!readFrame(entry, rect, rotated, offset, original)) {
            log("SpriteFrameCache: frame %s of sheet %s is malformed", name.c_str(), fullPath.c_str());
            // One bad entry costs only itself: the other frames are registered and the load still
            // succeeds.
            continue;
        }
        SpriteFrame* f = SpriteFrame::createWithTexture(tex, rect, rotated, offset, original);
        f->setName(name);
        // The assignment below can release the frame that m_lastFrame points to, and that pointer
        // holds no reference.
        forgetLastFound();
        m_frames[name] = f;
        names.push_back(name);
        // The name now belongs to this sheet: removing an older sheet must not take this frame.
        for (auto& [other, otherNames] : m_sheets)
            otherNames.erase(std::remove(otherNames.begin(), otherNames.end(), name), otherNames.end());
    }
    // Marked only once the frames are in. The failure returns above leave no mark, so a failed
    // sheet is read again on the next request.
    m_sheets[key] = std::move(names);
    return true;
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    // A frame that already has a name keeps it, so one registered under a second name still
    // reports its first.
    if (frame->getName().empty()) frame->setName(name);
    forgetLastFound();
    m_frames[name] = frame;
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // m_lastFrame is tested first because m_lastName may point to an erased key once the lookup
    // has been forgotten.
    if (m_lastFrame && name == *m_lastName) return m_lastFrame;
    auto it = m_frames.find(name);
    // Misses are not remembered; the previous hit stays in place.
    if (it == m_frames.end()) return nullptr;
    m_lastName = &it->first;
    m_lastFrame = it->second.get();
    return m_lastFrame;
}

void SpriteFrameCache::removeSpriteFrames() {
    forgetLastFound();
    m_frames.clear();
    m_sheets.clear();
}

// A sheet that lost a frame is no longer complete, so it may be loaded again.
void SpriteFrameCache::forgetFrame(const std::string& name) {
    forgetLastFound();
    m_frames.erase(name);
    // The whole mark goes, but the sheet's other frames stay registered; loading it again replaces
    // them with new ones.
    for (auto it = m_sheets.begin(); it != m_sheets.end();) {
        auto& names = it->second;
        if (std::find(names.begin(), names.end(), name) != names.end())
            it = m_sheets.erase(it);
        else
            ++it;
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // Names are gathered first because forgetFrame erases from m_frames, which would invalidate
    // the iterator of a loop over it. A count of 1 is the table's own reference.
    std::vector<std::string> unused;
    for (auto& [name, frame] : m_frames)
        if (frame->getReferenceCount() == 1) unused.push_back(name);
    for (auto& name : unused)
        forgetFrame(name);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (m_frames.count(name)) forgetFrame(name);
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = m_sheets.find(sheetKey(plist));
    if (it == m_sheets.end()) return;
    // The list is moved out before its map node is erased. It lacks names that a later sheet took
    // over, since loadSheet struck them out, so those frames survive.
    std::vector<std::string> names = std::move(it->second);
    m_sheets.erase(it);
    forgetLastFound();
    for (auto& name : names)
        m_frames.erase(name);
}

}  // namespace engine
