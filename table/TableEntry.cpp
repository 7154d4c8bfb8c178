/*
 * Loads the table scene, prepares its controller and only then puts the scene on screen.
 */
#include "table/TableEntry.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "framework/KelDirector.h"
#include "table/GameNormalController.h"

namespace table {

GameNormalController* openTable(kel::Zone* zone, int32_t roomId, const std::string& address,
                                engine::Scene** sceneOut) {
    // A layout whose root is not a scene ends as null, like one without the layer or the
    // controller.
    auto* scene = dynamic_cast<engine::Scene*>(kel::KelDirector::load(nullptr, "layout/game.kel", nullptr));
    engine::Node* layer = scene ? scene->getChildByName("visibleLayer") : nullptr;
    auto* controller =
        layer ? dynamic_cast<GameNormalController*>(layer->getComponent("GameNormalController")) : nullptr;
    engine::log("controller==%p", static_cast<void*>(controller));
    if (!controller) return nullptr;
    // Must precede running the scene, since the controller connects with this data when the table
    // enters.
    controller->onInitData(zone, roomId, address);
    auto* director = engine::Director::getInstance();
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    if (sceneOut) *sceneOut = scene;
    return controller;
}

}  // namespace table
