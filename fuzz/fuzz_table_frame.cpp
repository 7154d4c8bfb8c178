// Client frames -> a table with three seated players and a bot, on a virtual clock and no network.
// The input is a list of frames, one a line; the first byte of a line picks the sender (player 1..3,
// or 4: a player in the room without a seat). Each frame goes through the same steps as a frame read
// from a player's connection: JSON parse, object check, keep-alive types, then the table.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "Table.h"
#include "VirtualClock.h"

namespace {

class FuzzHost : public devserver::TableHost {
  public:
    std::map<int, int64_t> accounts;
    size_t framesSent = 0;

    void sendTo(int, const std::string& frame) override { framesSent += frame.size(); }
    int64_t accountChips(int playerId) override { return accounts[playerId]; }
    bool claimSeat(int) override { return true; }
    void releaseSeat(int) override {}
    uint64_t schedule(double seconds, std::function<void()> fn) override {
        return clock_.schedule(seconds, std::move(fn));
    }
    void cancel(uint64_t id) override { clock_.cancel(id); }
    void log(const std::string&) override {}

    // Runs the timers due within `seconds`; a bounded number, so that a timer loop is seen as a hang.
    void advance(double seconds) {
        if (!clock_.advance(seconds, 100000)) __builtin_trap();  // timers that keep scheduling themselves at once
    }

  private:
    devserver::VirtualClock clock_;
};

void deliver(devserver::Table& table, int playerId, const std::string& text) {
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) return;
    auto t = doc.FindMember("7");
    int type = (t != doc.MemberEnd() && t->value.IsInt()) ? t->value.GetInt() : -1;
    if (type == 21 || type == 22) return;  // keep-alive, answered by the connection
    table.onMessage(playerId, doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost host;
    devserver::TableSettings s;
    s.zoneId = 1;
    s.smallBlind = 5;
    s.bigBlind = 10;
    s.maxBuyIn = 2000;
    s.turnSeconds = 30;
    s.botDelay = 1;
    s.dealPause = s.resultPause = 0.5;
    s.handPause = 2;
    s.seed = 7;
    auto table = std::make_unique<devserver::Table>(s, host);
    for (int id = 1; id <= 4; ++id) {
        host.accounts[id] = id == 4 ? 50 : 1000 * id;
        devserver::PlayerProfile p;
        p.id = id;
        p.name = "p" + std::to_string(id);
        p.nickname = p.name;
        table->join(p);
    }
    for (int id = 1; id <= 3; ++id)
        deliver(*table, id, R"({"7":12})");
    devserver::PlayerProfile bot;
    bot.id = 100;
    bot.name = bot.nickname = "bot";
    bot.bot = true;
    host.accounts[100] = 5000;
    table->addBot(bot, devserver::BotStyle::Cautious);
    host.advance(2);  // the first hand starts

    std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int frames = 0;
    while (start < input.size() && frames++ < 64) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        if (end > start) {
            int player = 1 + static_cast<unsigned char>(input[start]) % 4;
            deliver(*table, player, input.substr(start + 1, end - start - 1));
            host.advance(static_cast<unsigned char>(input[start]) / 4 % 8);  // 0..7 s pass
        }
        start = end + 1;
    }
    table->leave(2);
    host.advance(60);
    table->shutdown();
    return 0;
}
