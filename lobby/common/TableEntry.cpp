/*
 * Holds one process-wide function pointer through which the lobby opens a table, so that the lobby
 * needs no link-time dependency on table code.
 */
#include "lobby/common/TableEntry.h"

#include "engine/base/Log.h"

namespace kel {

namespace {
TableOpener g_opener = nullptr;
}  // namespace

void setTableOpener(TableOpener opener) {
    g_opener = opener;
}

void openTable(Zone* zone, int32_t roomId, const std::string& address) {
    if (!g_opener) {
        engine::log("openTable: no table in this program");
        return;
    }
    g_opener(zone, roomId, address);
}

}  // namespace kel
