#pragma once

#include <cstdint>
#include <string>

#include "framework/KelController.h"

namespace engine {
class Node;
class Ref;
namespace ui {
class Widget;
}
}  // namespace engine

namespace kel {

struct Zone;

// One zone of the zone list ("layout/zone_item.kel", the Zone as the root's user data): its pictures and
// figures, the chip limits, the friend-room and match screens of the special zones, and the way to a table.
class ZoneItemController : public KelController {
    KEL_DECLARE_CLASS(ZoneItemController)
  public:
    void enterStage() override;
    void leaveStage() override;

    void selectedItemEvent(engine::Ref* sender);
    void connectZone(Zone* zone);

    // Builds the table scene for the zone and runs it. `address` is only logged: the table goes to the
    // zone's own address (with "@room" for rooms of friend zones, see tableAddress).
    static void onStartGame(Zone* zone, int32_t roomId, const std::string& address);
    // The table's address: `address`, followed by "@<roomId>" for a room (roomId > 0) of a mode-1 zone.
    static std::string tableAddress(const Zone* zone, int32_t roomId, const std::string& address);

    bool isConnecting() const { return connecting; }
    // The card's chip limits: "携带：100 - 15万", or one limit, or the zone's description when it has none.
    static std::string carryText(const Zone& zone);

  private:
    static void openTable(Zone* zone, int32_t roomId, const std::string& address);
    // Where tips and messages of the item go: three levels above the item (the zone screen), or the
    // highest ancestor there is.
    engine::Node* messageParent() const;

    bool connecting = false;
};

}  // namespace kel
