// kelpoker: the game. Until a desktop window host exists it runs headless: it launches the application,
// runs frames with a fixed step until the first layout is on the stage, and exits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AppDelegate.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"

int main(int argc, char** argv) {
    int frames = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::max(1, std::atoi(argv[++i]));

    AppDelegate app;
    if (app.runFrames(frames, 1.0f / 60) < 0) {
        engine::log("kelpoker: start-up failed");
        return 1;
    }
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || !scene->isRunning()) {
        engine::log("kelpoker: %s is not on the stage", AppDelegate::kFirstLayout);
        return 1;
    }
    engine::log("kelpoker: %s on the stage after %d frames", AppDelegate::kFirstLayout, frames);
    return 0;
}
