#pragma once

#include <cstdint>
#include <string>

namespace engine {
class Scene;
}
namespace kel {
struct Zone;
}

namespace table {

class GameNormalController;

// Opens a table the one way there is: reads "layout/game.kel", hands the controller on its "visibleLayer"
// the zone, the room and the table's address (GameNormalController::onInitData, which connects when the
// table enters) and runs the scene, in place of the running one or as the first. The controller, or null
// (logged) when the layout has no table controller; `sceneOut` gets the scene.
GameNormalController* openTable(kel::Zone* zone, int32_t roomId, const std::string& address,
                                engine::Scene** sceneOut = nullptr);

}  // namespace table
