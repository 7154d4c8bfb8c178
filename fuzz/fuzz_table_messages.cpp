// Server frames -> the table screen ("layout/game.kel" with its controller, opened as the zone entry opens
// it), through the controller's message callback, one frame a line. Each line starts with two bytes that
// drive the stage before the frame, the rest is the frame. The first byte: bits 0-2 run 0..7 times 8 frames
// (up to a second, timed actions and the clock), bits 3-4 add an event (1: tap a pressable widget picked by
// the second byte, 2: the back key), bit 5 delivers the frame twice. A tap may leave the table; the rest of
// the input then only runs frames.
#include <rapidjson/document.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "StageSupport.h"
#include "data/KelManager.h"
#include "engine/base/WeakPtr.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"
#include "table/GameNormalController.h"
#include "table/TableEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initStage();
    // The zone screen a tap may return to asks the lobby: a closed port answers at once.
    kel::KelDirector::getInstance()->setHttpBaseUrl("http://127.0.0.1:9");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resetStage();
    fn::FunctionFactory::getInstance()->clear();
    kel::KelManager* manager = kel::KelManager::getInstance();
    kel::User* user = manager->getUser();
    user->id = 501;
    user->name = "viewer";
    user->token = "TOKEN1";
    static kel::Zone zone;
    zone = kel::Zone();
    zone.id = 1;

    auto* found = table::openTable(
        &zone, zone.id, "ws://127.0.0.1:" + std::to_string(fuzz::silentPort()) + "/GameTolvSocketBean/1");
    if (!found) __builtin_trap();  // the staged table itself is broken
    fuzz::frames(2);
    engine::WeakPtr<table::GameNormalController> controller(found);

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int lines = 0;
    while (start < input.size() && lines++ < 48) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        if (end > start) {
            const unsigned char op = static_cast<unsigned char>(input[start]);
            const unsigned char pick = end > start + 1 ? static_cast<unsigned char>(input[start + 1]) : 0;
            fuzz::frames((op & 7) * 8);
            if (((op >> 3) & 3) == 1) fuzz::tapWidget(pick);
            if (((op >> 3) & 3) == 2) fuzz::pressBack();
            const size_t body = std::min(end, start + 2);
            const std::string text = input.substr(body, end - body);
            rapidjson::Document doc;
            if (kel::JsonUtil::parse(doc, text.c_str(), text.size()) && doc.IsObject()) {
                for (int n = (op & 0x20) ? 2 : 1; n > 0; --n)
                    if (auto* c = controller.get()) c->onMessage(doc);
            }
        }
        start = end + 1;
    }
    fuzz::frames(30);
    engine::Director::getInstance()->reset();
    fn::FunctionFactory::getInstance()->clear();
    kel::KelManager::purgeDataManager();  // a fresh manager per input, once no screen points at it
    delete manager;
    return 0;
}
