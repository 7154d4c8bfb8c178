#include "table/TableAddress.h"

#include "engine/base/Log.h"

namespace table {

namespace {
// Searching again from the start after each replacement; the replacement is shorter than the pattern and
// does not contain it, so this ends.
std::string renamed(std::string url) {
    static const std::string from = "GameTolvSocketBean";
    static const std::string to = "TolvSocketBean";
    for (size_t at = url.find(from); at != std::string::npos; at = url.find(from))
        url.replace(at, from.size(), to);
    return url;
}
}  // namespace

std::string tableSocketAddress(const std::string& roomAddress, const std::string& token) {
    // The session token opens the table: the log shows the address with "***" in its place.
    const std::string shown = roomAddress + ";jsessionid=***";
    engine::log("url==%s", shown.c_str());
    const std::string url = renamed(roomAddress + ";jsessionid=" + token);
    engine::log("url1==%s", renamed(shown).c_str());
    return url;
}

}  // namespace table
