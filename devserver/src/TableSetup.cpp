#include "TableSetup.h"

#include <algorithm>
#include <random>

namespace devserver {
namespace {

// Names with the gender they go with (1 a woman): the portrait follows the gender.
struct BotName {
    const char* name;
    int gender;
};
const BotName kBotNames[] = {{"小明", 0}, {"小美", 1}, {"阿强", 0}, {"莉莉", 1},
                             {"老王", 0}, {"小雪", 1}, {"大卫", 0}, {"阿飞", 0}};
constexpr int kBotNameCount = sizeof kBotNames / sizeof kBotNames[0];

}  // namespace

TableSettings TableSetup::settings(const ServerConfig& config, const ZoneInfo& z, int roomId) {
    TableSettings s;
    s.zoneId = z.id;
    s.roomId = roomId;
    s.zoneName = z.name;
    s.smallBlind = z.betScore;
    s.bigBlind = z.betScore * 2;
    s.minScore = z.minScore;
    s.maxBuyIn = z.maxLoseScore;
    // A negative time scale counts as 0, which removes the pauses; the send and receive timeouts
    // below stay unscaled.
    double scale = std::max(0.0, config.timeScale);
    s.turnSeconds = config.turnSeconds * scale;
    s.botDelay = config.botDelay * scale;
    s.handPause = config.handPause * scale;
    s.holePause = config.holePause * scale;
    s.dealPause = config.dealPause * scale;
    s.resultPause = config.resultPause * scale;
    s.sendTimeout = config.sendTimeout;
    s.recvTimeout = config.recvTimeout;
    // The first table of a zone shuffles as the zone's only table did before tables were numbered.
    uint64_t mix = static_cast<uint64_t>(z.mode == 1 ? roomId : roomId - 1);
    // The factor keeps the seeds of different zones apart: seed 5, zone 2 and mix 3 give 5 +
    // 2000006 + 3 = 2000014.
    s.seed = config.seeded ? config.seed + static_cast<uint64_t>(z.id) * 1000003u + mix
                           : (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    return s;
}

PlayerProfile TableSetup::bot(int id, const std::string& webBase) {
    PlayerProfile p;
    p.id = id;
    p.name = "bot" + std::to_string(id);
    const BotName& who = kBotNames[(id - 1) % kBotNameCount];
    p.nickname = std::string(who.name) + "(机器人)";
    p.gender = who.gender;
    p.bot = true;
    // Bots show every portrait form the client reads, each of the bot's gender (the last, "", leaves it
    // to the client's picture for the gender).
    const char* picture = p.gender ? "/static/avatar/bot2.png" : "/static/avatar/bot1.png";
    switch (id % 4) {
        case 0:
            p.avatar = webBase + picture;
            break;
        case 1:
            p.avatar = picture;
            break;
        case 2:
            p.avatar = p.gender ? "block_player_girl.png" : "block_player_boy.png";
            break;
        default:
            break;
    }
    p.figures.played = 40 + (id % 7) * 37;
    p.figures.won = p.figures.played * 2 / 5;
    p.figures.ranAway = id % 3;
    p.figures.level = Catalog::levelFor(p.figures.played);
    p.figures.levelName = Catalog::levelName(p.figures.level);
    return p;
}

}  // namespace devserver
