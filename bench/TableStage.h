/*
 * Writes protocol frames as JSON text and feeds them to a table that it stages itself.
 * Constructing a Stage resets the director, loads the layout, runs one frame and feeds snapshot();
 * a caller then passes the strings of recordedHand() to feed() and advances time with run(). The
 * director, audio backend, log switch and user are shared by the whole process, so two Stages must
 * not be alive together. Key "1" of the frames is a running count: 0 in the snapshot, then from 1
 * upwards within a hand.
 */
#pragma once
// The six-seat table staged for benchmarks without a server: the game layout at 1024 x 768, a full table's
// snapshot, and recorded hands whose frames are fed straight to the table controller.
#include <memory>
#include <string>
#include <vector>

#include "bench/SilentAudio.h"
#include "data/KelManager.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "table/GameNormalController.h"

namespace tablebench {

inline std::string num(int v) {
    return std::to_string(v);
}

// One hand at a full table: the viewer 501 at seat 1 and five others, blinds, four streets of betting,
// pots, results and the end; about 150 frames.
inline std::vector<std::string> recordedHand(int hand) {
    std::vector<std::string> f;
    // Goes round 1 to 6: hand 5 gives 6 and hand 6 gives 1 again.
    const int dealer = 1 + hand % 6;
    f.push_back("{\"7\":4,\"1\":1,\"5\":1,\"32\":" + num(dealer) + "}");
    f.push_back("{\"7\":14,\"1\":2,\"26\":[" + num(hand % 52) + "," + num((hand + 17) % 52) +
                "],\"32\":" + num(dealer) + ",\"10\":20000}");
    // The two frames above took 1 and 2, so the count goes on at 3.
    int seq = 3, pot = 0;
    for (int street = 0; street < 4; ++street) {
        if (street > 0) {
            std::string cards = street == 1 ? "[3,16,29]" : street == 2 ? "[42]" : "[7]";
            f.push_back("{\"7\":15,\"1\":" + num(seq++) + ",\"36\":" + num(street) + ",\"26\":" + cards +
                        ",\"29\":9,\"11\":[" + num(pot) + "]}");
        }
        for (int round = 0; round < 3; ++round)
            for (int p = 0; p < 6; ++p) {
                const int id = 501 + p;
                const int bet = 100 * (round + 1);
                f.push_back("{\"7\":1,\"1\":" + num(seq++) + ",\"2\":" + num(id) +
                            ",\"10\":20000,\"22\":" + num(bet - 100) + ",\"23\":" + num(bet) +
                            ",\"21\":[200,400,800,1600],\"20\":false}");
                f.push_back("{\"7\":3,\"1\":" + num(seq++) + ",\"2\":" + num(id) +
                            ",\"10\":" + num(20000 - bet) + ",\"22\":" + num(bet) + ",\"23\":" + num(bet) +
                            ",\"18\":" + num(round == 0 ? 0 : 1) + ",\"11\":[" + num(pot + 100 * p) + "]}");
                // The pot grows once a street, after the last player's third bet, by 6 * 300 =
                // 1800: it is 3600 in the extra frame of street 1 and 7200 in the results. Until
                // then the frames show the street's starting pot plus 100 * p.
                if (p == 5 && round == 2) pot += 6 * bet;
            }
        if (street == 1) f.push_back("{\"7\":20,\"1\":" + num(seq++) + ",\"11\":[" + num(pot) + ",600]}");
        f.push_back("{\"7\":21,\"1\":" + num(seq++) + "}");
    }
    f.push_back(
        "{\"7\":17,\"1\":" + num(seq++) + ",\"11\":[" + num(pot) +
        ",600],\"37\":[[{\"2\":501,\"30\":" + num(pot) +
        ",\"10\":22000,\"25\":[1,2],\"29\":9,\"26\":[1,2,3,16,29]},{\"2\":502,\"30\":0,\"10\":19000,"
        "\"25\":[5,6],\"29\":10}],[{\"2\":503,\"30\":600,\"10\":20600,\"25\":[8,9],\"29\":8,\"26\":[8,9,3,"
        "16,29]}]]}");
    f.push_back("{\"7\":7,\"1\":" + num(seq++) + ",\"100\":0,\"101\":502,\"102\":-1,\"103\":3}");
    f.push_back("{\"7\":16,\"1\":" + num(seq++) + "}");
    return f;
}

inline std::string snapshot() {
    std::string players;
    // Gives ids 502 to 506 with key "4" running from 2 to 6; the viewer, 501, gets no entry in the
    // list.
    for (int p = 1; p < 6; ++p) {
        if (!players.empty()) players += ",";
        players += "{\"2\":" + num(501 + p) + ",\"15\":\"p\",\"16\":\"玩家" + num(p) +
                   "\",\"4\":" + num(p + 1) + ",\"10\":20000,\"22\":0,\"17\":" + num(p % 2) + ",\"6\":0}";
    }
    return "{\"7\":19,\"1\":0,\"4\":1,\"5\":0,\"32\":1,\"33\":5,\"34\":20,\"9\":[" + players + "]}";
}

// onInitData gets the address of zone, so a Stage must not be copied or moved once built. table
// stays null when the layout gave no controller: test it before calling feed().
struct Stage {
    table::GameNormalController* table = nullptr;
    kel::Zone zone;

    Stage() {
        auto* d = engine::Director::getInstance();
        d->reset();
        d->setView(new engine::View(engine::Size(1024, 768)));
        d->getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::SHOW_ALL);
        // Resource paths, audio backend and user have to be in place before the layout is loaded
        // and the table initialised.
        engine::FileUtils::getInstance()->setResourceRoot(KEL_RESOURCE_DIR);
        engine::FileUtils::getInstance()->setSearchPaths({"game_resources", "main_resources"});
        engine::AudioEngine::setBackend(std::make_unique<SilentAudio>());
        engine::setLogToStderr(false);
        kel::User* user = kel::KelManager::getInstance()->getUser();
        user->id = 501;
        user->realName = "我";
        zone.id = 1;
        auto* scene =
            dynamic_cast<engine::Scene*>(kel::KelDirector::load(nullptr, "layout/game.kel", nullptr));
        engine::Node* layer = scene ? scene->getChildByName("visibleLayer") : nullptr;
        table = layer
                    ? dynamic_cast<table::GameNormalController*>(layer->getComponent("GameNormalController"))
                    : nullptr;
        if (!table) return;
        table->onInitData(&zone, 1, "");  // no server: frames are fed straight to the table
        d->runWithScene(scene);
        d->mainLoop(1.0f / 60);
        feed(snapshot());
    }
    // The body runs before zone is destroyed, so the director is reset while the address given to
    // the table is still valid.
    ~Stage() {
        engine::Director::getInstance()->reset();
        engine::setLogToStderr(true);
    }
    void feed(const std::string& text) {
        rapidjson::Document doc;
        kel::JsonUtil::parse(doc, text.c_str(), text.size());
        table->onMessage(doc);
    }
    // Runs whole frames and drops the remainder: run(0.5f) makes 30, and run(0.01f) makes none.
    static void run(float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i)
            engine::Director::getInstance()->mainLoop(1.0f / 60);
    }
};

}  // namespace tablebench
