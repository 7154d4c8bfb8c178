#include "table/TableAddress.h"

#include "engine/base/Log.h"

namespace table {

std::string tableSocketAddress(const std::string& roomAddress, const std::string& token) {
    std::string url = roomAddress + ";jsessionid=" + token;
    engine::log("url==%s", url.c_str());
    static const std::string from = "GameTolvSocketBean";
    static const std::string to = "TolvSocketBean";
    // Searching again from the start after each replacement; the replacement is shorter than the
    // pattern and does not contain it, so this ends.
    for (size_t at = url.find(from); at != std::string::npos; at = url.find(from))
        url.replace(at, from.size(), to);
    engine::log("url1==%s", url.c_str());
    return url;
}

}  // namespace table
