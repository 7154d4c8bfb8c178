// Bytes -> a GIF: the structure scan, the decoder within its pixel budget, an animated sprite run for a few
// frames on a scene, and the web view's picture decoder (PNG, JPEG and GIF, scaled to a view's width).
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "engine/assets/GifDecoder.h"
#include "engine/core/Director.h"
#include "engine/scene/GifSprite.h"
#include "engine/scene/Scene.h"
#include "engine/web/PictureDecoder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    auto* director = engine::Director::getInstance();
    director->setView(new engine::View(engine::Size(960, 640)));
    director->runWithScene(engine::Scene::create());
    director->mainLoop(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::GifInfo info;
    (void)engine::scanGif(data, size, info);
    auto* director = engine::Director::getInstance();
    if (engine::GifSprite* gif = engine::GifSprite::createWithData(data, size)) {
        director->getRunningScene()->addChild(gif);
        for (int i = 0; i < 4; ++i)
            director->mainLoop(0.07f);
        gif->removeFromParent();
    }
    engine::web::DecodedPicture picture = engine::web::decodePicture(data, size, 64);
    (void)picture.ok();
    director->mainLoop(0);  // drains the autorelease pool
    return 0;
}
