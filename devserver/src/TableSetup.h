#pragma once
// What a new table is made of: its settings from the zone and the server's options, and its bots.
#include <string>

#include "Catalog.h"
#include "ServerConfig.h"
#include "Table.h"

namespace devserver {

struct TableSetup {
    // Settings of table (or friend room) `roomId` of the zone, pauses scaled by the time scale.
    static TableSettings settings(const ServerConfig& config, const ZoneInfo& zone, int roomId);
    // A bot's profile; `webBase` is the server's "http://host:port", for portraits by address.
    static PlayerProfile bot(int id, const std::string& webBase);
};

}  // namespace devserver
