#pragma once

#include <cstdint>
#include <string>

namespace kel {

struct Zone;

// The lobby's one way to a table. The table lies above the lobby, so it installs its opener here
// (table::registerTableClasses); the zone list calls openTable.
using TableOpener = void (*)(Zone* zone, int32_t roomId, const std::string& address);
void setTableOpener(TableOpener opener);

// Opens the table of `zone` (room `roomId`) at `address` through the installed opener; without one it
// logs "openTable: no table in this program" and does nothing.
void openTable(Zone* zone, int32_t roomId, const std::string& address);

}  // namespace kel
