// Bytes -> JSON (as the client parses a lobby reply) -> the lobby data readers.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "data/KelManager.h"
#include "engine/io/UserDefault.h"
#include "framework/JsonUtil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    engine::UserDefault::setStorePath(":memory:");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The client's own parse of a lobby reply.
    rapidjson::Document doc;
    if (!kel::JsonUtil::parse(doc, reinterpret_cast<const char*>(data), size)) return 0;
    // A fresh manager per input: its records are kept for the process otherwise.
    kel::KelManager* manager = kel::KelManager::getInstance();
    manager->readGameData(doc);
    manager->readUser(doc);
    manager->readUser(kel::JsonUtil::getValue(&doc, "user"));
    std::vector<kel::ScoreRank> ranks;
    kel::KelManager::readScoreRank(doc, ranks);
    manager->readUserBind(doc);
    manager->readUserBind(kel::JsonUtil::getValue(&doc, "binds"));
    manager->readNotices(doc);
    (void)manager->getZone(1);
    (void)manager->isBind(1);
    kel::KelManager::purgeDataManager();
    delete manager;
    return 0;
}
