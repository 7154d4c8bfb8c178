// Bytes -> the property-list parser, sprite sheets, particle files and bitmap-font descriptors.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "engine/assets/BMFont.h"
#include "engine/assets/ParticleFile.h"
#include "engine/assets/PlistValue.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"

namespace {

// The stream is a temporary, so it is flushed and closed when its statement ends, and the caller
// can read the file at once. Truncating keeps a short input from ending with the tail of a longer
// earlier one.
std::string writeScratch(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = fuzz::scratchDir() + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
    engine::FileUtils::getInstance()->setSearchPaths({fuzz::scratchDir(),
                                                      std::string(KEL_RESOURCE_DIR) + "/main_resources",
                                                      std::string(KEL_RESOURCE_DIR)});
    return 0;
}

// The same bytes go to each reader in turn, and a reader that rejects them does not stop the later
// ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built with an explicit length, so zero bytes inside the input do not cut the text short.
    std::string text(reinterpret_cast<const char*>(data), size);

    engine::PlistValue root;
    if (engine::PlistValue::parse(text, root)) {
        (void)root.getString("metadata");
        if (const auto* frames = root.find("frames")) {
            for (const auto& [name, f] : frames->dict) {
                (void)engine::parsePlistRect(f.getString("frame"));
                (void)engine::parsePlistPoint(f.getString("offset"));
                (void)engine::parsePlistSize(f.getString("sourceSize"));
            }
        }
    }

    std::string sheet = writeScratch("sheet.plist", data, size);
    auto* frames = engine::SpriteFrameCache::getInstance();
    // The image path is fixed; only the sheet itself comes from the input.
    frames->addSpriteFramesWithFile(
        sheet, std::string(KEL_RESOURCE_DIR) + "/main_resources/images/dialog/button.png");
    frames->removeSpriteFramesFromFile(sheet);
    frames->removeSpriteFrames();

    engine::ParticleConfig config;
    engine::loadParticleFile(sheet, config);

    if (engine::BMFont* font = engine::BMFont::createWithString(text, fuzz::scratchDir())) {
        font->retain();
        for (uint32_t id : {32u, 48u, 65u, 0u})
            (void)font->getChar(id);
        (void)font->getKerning(65, 86);
        // At most four page textures are asked for, so a descriptor that lists 1000 pages cannot
        // stall the run.
        for (size_t page = 0; page < font->getPages().size() && page < 4; ++page)
            (void)font->getPageTexture(int(page));
        font->release();
    }
    // Comes after the font is released, so that textures loaded for this input do not carry over
    // to the next.
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::Director::getInstance()->mainLoop(0);  // drains the autorelease pool
    return 0;
}
