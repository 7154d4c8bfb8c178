/*
 * Makes the table's controllers known to the framework and gives the lobby its way to open a
 * table.
 */
#include "table/TableClasses.h"

#include "lobby/common/TableEntry.h"
#include "table/CardSpriteController.h"
#include "table/ChatController.h"
#include "table/GameNormalController.h"
#include "table/PlayerSpriteController.h"
#include "table/TableEntry.h"

namespace table {

void registerTableClasses() {
    kel::Register(&CardSpriteController::ms_classinfo);
    kel::Register(&ChatController::ms_classinfo);
    kel::Register(&GameNormalController::ms_classinfo);
    kel::Register(&PlayerSpriteController::ms_classinfo);
    // The zone list opens tables through the lobby's seam.
    kel::setTableOpener([](kel::Zone* zone, int32_t roomId, const std::string& address) {
        table::openTable(zone, roomId, address);
    });
}

}  // namespace table
