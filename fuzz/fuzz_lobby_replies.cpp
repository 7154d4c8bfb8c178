// Lobby replies -> the lobby screens, over a real HTTP server on loopback that answers every request,
// whatever its path, with the next reply of the input. The first byte of the input picks the screen to
// start on (the loading screen, which goes on to the login or main screen by itself, or one of the others
// directly, the shop and side screens included). Then one reply a line: its first byte picks the status
// (mostly 200; 500, 403, 404, 204), with bit 7 set a tap on a pressable widget (picked by the second byte)
// follows the reply, and bit 6 presses the back key; the rest of the line is the body. Requests left when the
// input runs out get 404.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StageSupport.h"
#include "data/KelManager.h"
#include "engine/core/Application.h"
#include "engine/net/HttpClient.h"
#include "framework/KelDirector.h"
#include "framework/bridge/FunctionFactory.h"

namespace {

struct Replies {
    std::mutex mutex;
    std::deque<std::pair<int, std::string>> queue;
    size_t served = 0;
};
Replies replies;
httplib::Server server;

void answer(const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(replies.mutex);
    ++replies.served;
    if (replies.queue.empty()) {
        res.status = 404;
        return;
    }
    res.status = replies.queue.front().first;
    res.set_content(replies.queue.front().second, "application/json;charset=UTF-8");
    replies.queue.pop_front();
}

size_t served() {
    std::lock_guard<std::mutex> lock(replies.mutex);
    return replies.served;
}

// Runs frames until no request is pending and none arrived for a few frames, or the budget ends.
void settle() {
    auto* kd = kel::KelDirector::getInstance();
    int quiet = 0;
    for (int i = 0; i < 400 && quiet < 4; ++i) {
        const size_t before = served();
        fuzz::frames(1);
        if (kd->getPendingRequestCount() > 0) {
            quiet = 0;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        } else {
            quiet = served() == before ? quiet + 1 : 0;
        }
    }
}

const char* const kScreens[] = {"layout/loading.kel",       "layout/main.kel",        "layout/zone.kel",
                                "layout/user.kel",          "layout/zonefriend.kel",  "layout/login.kel",
                                "layout/login_account.kel", "layout/login_phone.kel", "layout/charge.kel",
                                "layout/activity.kel",      "layout/dailygift.kel",   "layout/recommend.kel",
                                "layout/zonematch.kel",     "layout/turntable.kel"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initStage();
    for (const char* m : {"Get", "Post", "Put"}) {
        const std::string method = m;
        if (method == "Get") server.Get(".*", answer);
        if (method == "Post") server.Post(".*", answer);
        if (method == "Put") server.Put(".*", answer);
    }
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) __builtin_trap();
    std::thread([] { server.listen_after_bind(); }).detach();
    const std::string url = "http://127.0.0.1:" + std::to_string(port);
    static engine::Application app;  // the loading screen takes the lobby address from it
    app.setServerAddress(url);
    kel::KelDirector::getInstance()->setHttpBaseUrl(url);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::resetStage();
    fn::FunctionFactory::getInstance()->clear();
    kel::KelManager* manager = kel::KelManager::getInstance();
    manager->getUser()->id = 501;
    manager->getUser()->token = "TOKEN1";

    struct Step {
        unsigned char op, pick;
    };
    std::vector<Step> steps;
    {
        std::lock_guard<std::mutex> lock(replies.mutex);
        replies.queue.clear();
        static const int kStatus[] = {200, 200, 200, 200, 200, 500, 403, 404};
        std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
        size_t start = 0;
        while (start < input.size() && replies.queue.size() < 32) {
            size_t end = input.find('\n', start);
            if (end == std::string::npos) end = input.size();
            if (end > start) {
                const unsigned char op = static_cast<unsigned char>(input[start]);
                const unsigned char pick = end > start + 1 ? static_cast<unsigned char>(input[start + 1]) : 0;
                const size_t body = std::min(end, start + ((op & 0x80) ? 2 : 1));
                replies.queue.emplace_back(kStatus[op & 7], input.substr(body, end - body));
                steps.push_back({op, pick});
            }
            start = end + 1;
        }
    }
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    fuzz::frames(1);
    const size_t screen = data[0] % (sizeof kScreens / sizeof kScreens[0]);
    kel::KelDirector::getInstance()->replaceScene(kScreens[screen], "", 0);
    fuzz::frames(2);
    settle();
    for (const Step& s : steps) {
        if (s.op & 0x80) fuzz::tapWidget(s.pick);
        if (s.op & 0x40) fuzz::pressBack();
        if (s.op & 0xc0) settle();
    }
    fuzz::frames(40);  // transitions and tips run out
    engine::Director::getInstance()->reset();
    kel::KelDirector::getInstance()->cancelHttpRequest(nullptr);
    fn::FunctionFactory::getInstance()->clear();
    // A fresh manager per input (the screens that pointed at its records are gone).
    kel::KelManager::purgeDataManager();
    delete manager;
    return 0;
}
