#pragma once

#include <string>

namespace table {

// The WebSocket address of a table: the room address, ";jsessionid=" and the user's token, with every
// "GameTolvSocketBean" turned into "TolvSocketBean" (the path the game servers serve). Logs the address
// before ("url==%s") and after ("url1==%s") the replacement.
std::string tableSocketAddress(const std::string& roomAddress, const std::string& token);

}  // namespace table
