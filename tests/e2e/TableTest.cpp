// A table connection the way the table screen makes it: the address built from the zone and the token,
// the socket opened through the director, every message acknowledged, and one hand played against bots.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "ClientServerFixture.h"
#include "framework/JsonUtil.h"

using e2e::Reply;
using kel::JsonUtil;
using kel::KelManager;

namespace {

// The table's connection address: the room address, ";jsessionid=" and the token, then every
// "GameTolvSocketBean" replaced by "TolvSocketBean", searching from the start after each replacement.
std::string tableUrl(const std::string& roomAddress, const std::string& token) {
    std::string url = roomAddress + ";jsessionid=" + token;
    const std::string from = "GameTolvSocketBean", to = "TolvSocketBean";
    for (size_t at = url.find(from); at != std::string::npos; at = url.find(from))
        url.replace(at, from.size(), to);
    return url;
}

// The client's outbound texts, built from the table protocol's format strings.
std::string recvText(int id) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{\"%s\":%d,\"%s\":%d}", "7", 22, "1", id);
    return buf;
}
std::string pingText(int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{\"%s\":%d,\"%s\":\"%d\"}", "7", 21, "1", n);
    return buf;
}
std::string sitdownText() {
    char buf[32];
    std::snprintf(buf, sizeof buf, "{\"%s\":%d}", "7", 12);
    return buf;
}
std::string betText(int chips, int betType) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "{\"%s\":%d,\"%s\":%d,\"%s\":%d}", "19", chips, "7", 2, "18", betType);
    return buf;
}

rapidjson::Document parseText(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    return d;
}

// What the table screen's callbacks see, and the acknowledgements it sends.
struct TableClient {
    std::unique_ptr<engine::WebSocket> socket;
    std::vector<int> states;
    std::vector<std::string> frames;  // compact JSON of every message
    std::vector<int> types;
    int acked = 0;
    std::function<void(rapidjson::Document&)> onMessage;

    void open(const std::string& url) {
        socket.reset(kel::KelDirector::getInstance()->initWebsocket(
            url, [this](int state, engine::WebSocket*) { states.push_back(state); },
            [this](rapidjson::Document& doc) {
                int t = JsonUtil::getInt(&doc, "7");
                frames.push_back(JsonUtil::docToString(doc));
                types.push_back(t);
                if (onMessage) onMessage(doc);
                if (t > 0) {
                    socket->send(recvText(JsonUtil::getInt(&doc, "1")));
                    ++acked;
                }
            }));
    }
    int count(int type) const { return static_cast<int>(std::count(types.begin(), types.end(), type)); }
    ~TableClient() {
        if (socket) socket->close();
    }
};

class Table : public e2e::ClientServerFixture {
  protected:
    // Logged in, game data read: the zone screen's state before a click.
    void enterLobby() {
        loginGuest();
        ASSERT_TRUE(loadGameData());
    }
};

}  // namespace

TEST_F(Table, OneHandAgainstBotsChangesTheAccountByTheHandsResult) {
    devserver::ServerConfig config = quickConfig();
    config.bots = 2;
    startServer(config);
    enterLobby();
    auto* data = KelManager::getInstance();
    const kel::User self = *data->getUser();
    kel::Zone* zone = data->getZone(1);
    ASSERT_TRUE(zone && !zone->address.empty());

    TableClient table;
    int64_t stackAtStart = 0, stackNow = 0;
    bool seated = false, dealtIn = false, handOver = false, raised = false;
    int64_t raisedBy = 0, roundBetBefore = 0;
    rapidjson::Document raiseEcho;
    int position = 0;
    rapidjson::Document info, over;
    table.onMessage = [&](rapidjson::Document& d) {
        int t = JsonUtil::getInt(&d, "7");
        int who = JsonUtil::getInt(&d, "2");
        if (t == 19) info.CopyFrom(d, info.GetAllocator());
        if (t == 12 && who == self.id) {
            position = JsonUtil::getInt(&d, "4");
            seated = position > 0;
            stackAtStart = stackNow = JsonUtil::getInt64(&d, "10");  // the buy-in
        }
        // The bots may be in a hand when the player sits down: his hand is the one he is dealt into.
        if (t == 14 && JsonUtil::getValue(&d, "26").IsArray() && JsonUtil::getValue(&d, "26").Size() == 2) {
            dealtIn = true;
        }
        if (t == 16 && dealtIn) handOver = true;
        if (!dealtIn) return;
        if ((t == 3 || t == 6) && who == self.id) stackNow = JsonUtil::getInt64(&d, "10");
        if (t == 1 && who == self.id) {
            // The first turn raises by the smallest offer the raise list shows (more than the amount to
            // call; the player's whole stack is all in); later turns check when allowed, else call.
            const int64_t toCall = JsonUtil::getInt64(&d, "23") - JsonUtil::getInt64(&d, "22");
            const int64_t chips = JsonUtil::getInt64(&d, "10");
            const rapidjson::Value& offers = JsonUtil::getValue(&d, "21");
            int64_t raise = 0;
            if (!raised && offers.IsArray()) {
                for (auto& m : offers.GetArray()) {
                    if (m.IsInt64() && m.GetInt64() > toCall) {
                        raise = std::min(m.GetInt64(), chips);
                        break;
                    }
                }
            }
            if (raise > 0) {
                raised = true;
                raisedBy = raise;
                roundBetBefore = JsonUtil::getInt64(&d, "22");
                table.socket->send(betText(static_cast<int>(raise), raise >= chips ? 2 : 0));
            } else {
                bool canPass = JsonUtil::getValue(&d, "20").IsTrue();
                table.socket->send(betText(0, canPass ? 3 : 1));
            }
        }
        if (t == 3 && who == self.id && raised && raiseEcho.IsNull())
            raiseEcho.CopyFrom(d, raiseEcho.GetAllocator());
        if (t == 17) over.CopyFrom(d, over.GetAllocator());
    };
    table.open(tableUrl(zone->address, self.token));
    ASSERT_TRUE(test::pumpUntil([&] { return table.count(19) == 1; }));
    EXPECT_EQ(table.states, std::vector<int>{1});
    EXPECT_EQ(table.types.front(), 19) << "the room snapshot comes first";
    EXPECT_EQ(JsonUtil::getInt(&info, "33"), 4);
    EXPECT_EQ(JsonUtil::getInt(&info, "34"), 12);
    EXPECT_EQ(JsonUtil::getInt(&info, "4"), 0) << "not seated yet";
    const rapidjson::Value& players = JsonUtil::getValue(&info, "9");
    ASSERT_TRUE(players.IsArray());
    ASSERT_EQ(players.Size(), 2u) << "the bots are in the room";
    for (auto& p : players.GetArray()) {
        EXPECT_GT(JsonUtil::getInt(&p, "4"), 0);
        EXPECT_GT(JsonUtil::getInt(&p, "10"), 0);
        EXPECT_FALSE(JsonUtil::getString(&p, "16").empty());
    }

    // The keep-alive the table sends: the number inside quotes; the server answers with a ping.
    const int pingsBefore = table.count(21);
    table.socket->send(pingText(1));
    ASSERT_TRUE(test::pumpUntil([&] { return table.count(21) > pingsBefore; }));

    table.socket->send(sitdownText());
    ASSERT_TRUE(test::pumpUntil([&] { return seated; }));
    EXPECT_GE(position, 1);
    EXPECT_LE(position, 6);
    ASSERT_TRUE(test::pumpUntil([&] { return handOver; }, std::chrono::seconds(8)))
        << "the hand did not end; last frame " << (table.frames.empty() ? "" : table.frames.back());
    EXPECT_EQ(table.acked, static_cast<int>(table.frames.size())) << "every message is acknowledged";
    EXPECT_EQ(table.count(17), table.count(4)) << "every hand has its results";
    // The raise went through as sent: a raise (or all in) of exactly that many chips.
    ASSERT_TRUE(raised);
    ASSERT_TRUE(raiseEcho.IsObject());
    const int echoed = JsonUtil::getInt(&raiseEcho, "18");
    EXPECT_TRUE(echoed == 0 || echoed == 2) << JsonUtil::docToString(raiseEcho);
    EXPECT_EQ(JsonUtil::getInt64(&raiseEcho, "22"), roundBetBefore + raisedBy);
    EXPECT_GT(stackAtStart, 0);

    // The results: the stack after the hand, in the entry of each pot the player took part in.
    ASSERT_TRUE(over.IsObject());
    const rapidjson::Value& results = JsonUtil::getValue(&over, "37");
    ASSERT_TRUE(results.IsArray());
    int64_t won = 0;
    for (auto& pot : results.GetArray()) {
        for (auto& e : pot.GetArray()) {
            if (JsonUtil::getInt(&e, "2") != self.id) continue;
            stackNow = JsonUtil::getInt64(&e, "10");
            won += JsonUtil::getInt64(&e, "30");
            // Cards and hand class come with a showdown only; an uncontested pot shows neither.
            const rapidjson::Value& cards = JsonUtil::getValue(&e, "25");
            if (cards.IsArray() && cards.Size() > 0) {
                EXPECT_EQ(cards.Size(), 2u);
                int cls = JsonUtil::getInt(&e, "29");
                EXPECT_GE(cls, 1);
                EXPECT_LE(cls, 10);
            }
        }
    }
    EXPECT_LE(won, stackNow);

    // The account follows the hand's net result, and the lobby sees it after the table.
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    data->readUser(me.doc);
    EXPECT_EQ(data->getUser()->score, self.score + (stackNow - stackAtStart))
        << "stack " << stackAtStart << " -> " << stackNow;
    EXPECT_EQ(data->getUser()->count3, 1);
    Reply history = get("/rest/GameService/scores", {{"pageOffset", "0"}, {"pageSize", "5"}});
    ASSERT_EQ(history.code, 200);
    EXPECT_EQ(JsonUtil::getInt(&history.doc, "total"), 1);

    table.socket->close();
    ASSERT_TRUE(test::pumpUntil([&] { return table.states.back() == 2; }));
}

TEST_F(Table, ZoneAddressAnswerOpensATable) {
    startServer();
    enterLobby();
    auto* data = KelManager::getInstance();
    kel::Zone* zone = data->getZone(2);
    ASSERT_TRUE(zone && zone->address.empty());
    Reply r = get("/rest/GameService/zone_address", {{"id", std::to_string(zone->id)}});
    ASSERT_EQ(r.code, 200);
    TableClient table;
    table.open(tableUrl(JsonUtil::getString(&r.doc, "url"), data->getUser()->token));
    ASSERT_TRUE(test::pumpUntil([&] { return table.count(19) == 1; }));
    EXPECT_EQ(table.states, std::vector<int>{1});
}

TEST_F(Table, FriendRoomAddressCarriesTheRoomNumber) {
    startServer();
    enterLobby();
    auto* data = KelManager::getInstance();
    kel::Zone* zone = data->getZone(9);
    ASSERT_TRUE(zone && zone->mode == 1 && !zone->address.empty());
    Reply created = post("/rest/GameService/room", {{"zoneId", "9"}});
    ASSERT_EQ(created.code, 200);
    const int roomId = JsonUtil::getInt(&created.doc, "id");
    ASSERT_GT(roomId, 0);
    // The friend-room list of the zone's type shows the room with its owner.
    Reply rooms = get("/rest/GameService/rooms", {{"type", std::to_string(zone->type)}});
    ASSERT_EQ(rooms.code, 200);
    ASSERT_TRUE(rooms.doc.IsArray());
    bool listed = false;
    for (auto& r : rooms.doc.GetArray()) {
        if (JsonUtil::getInt(&r, "id") != roomId) continue;
        listed = true;
        EXPECT_EQ(JsonUtil::getInt(&r, "owner"), data->getUser()->id);
        EXPECT_EQ(JsonUtil::getInt(&r, "zoneId"), 9);
        EXPECT_EQ(JsonUtil::getInt(&r, "zoneType"), zone->type);
    }
    EXPECT_TRUE(listed);
    Reply joined = post("/rest/GameService/room/" + std::to_string(roomId));
    ASSERT_EQ(joined.code, 200);
    EXPECT_EQ(JsonUtil::getInt(&joined.doc, "id"), roomId);
    // The zone entry opens "<zone address>@<room>" (the join reply's "address" is only logged).
    char address[256];
    std::snprintf(address, sizeof address, "%s@%d", zone->address.c_str(), roomId);
    EXPECT_EQ(JsonUtil::getString(&joined.doc, "address"), address);
    TableClient table;
    table.open(tableUrl(address, data->getUser()->token));
    ASSERT_TRUE(test::pumpUntil([&] { return table.count(19) == 1; }));
    EXPECT_EQ(table.states, std::vector<int>{1});
}

TEST_F(Table, ABadOrEndedTokenIsRefusedWithErrorThenClose) {
    startServer();
    enterLobby();
    auto* data = KelManager::getInstance();
    const std::string address = data->getZone(1)->address;
    const std::string loginToken = data->getUser()->token;
    // "user" hands out a new token. A screen that left drops that reply, so the client may still hold the
    // older token: it must go on opening tables while the session lasts.
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    ASSERT_NE(JsonUtil::getString(&me.doc, "token"), loginToken);
    {
        TableClient table;
        table.open(tableUrl(address, loginToken));
        ASSERT_TRUE(test::pumpUntil([&] { return table.count(19) == 1; }));
        EXPECT_EQ(table.states, std::vector<int>{1});
    }
    // Refused tokens: the socket reports an error, then the close, and no message.
    const std::string newest = JsonUtil::getString(&me.doc, "token");
    ASSERT_EQ(post("/rest/UserService/logout").code, 200);
    for (const std::string& token : {std::string("bad-token"), std::string(), loginToken, newest}) {
        TableClient table;
        table.open(tableUrl(address, token));
        ASSERT_TRUE(test::pumpUntil([&] { return !table.states.empty() && table.states.back() == 2; }))
            << "token '" << token << "'";
        EXPECT_EQ(table.states, (std::vector<int>{3, 2})) << "token '" << token << "'";
        EXPECT_TRUE(table.frames.empty());
    }
}

TEST_F(Table, SeatTipChatAndStandUpInTheClientsOwnFormats) {
    startServer();  // no bots: nobody to play against, so no hand starts
    enterLobby();
    auto* data = KelManager::getInstance();
    const kel::User self = *data->getUser();
    TableClient table;
    std::vector<std::string> mine;  // frames about this player
    table.onMessage = [&](rapidjson::Document& d) {
        int t = JsonUtil::getInt(&d, "7");
        if ((t == 12 || t == 11 || t == 8 || t == 10) && JsonUtil::getInt(&d, "2") == self.id) {
            mine.push_back(JsonUtil::docToString(d));
        }
        if (t == 7 && JsonUtil::getInt(&d, "101") == self.id) mine.push_back(JsonUtil::docToString(d));
    };
    table.open(tableUrl(data->getZone(1)->address, self.token));
    ASSERT_TRUE(test::pumpUntil([&] { return table.count(19) == 1; }));

    char text[128];
    std::snprintf(text, sizeof text, "{\"%s\":%d}", "7", 12);
    table.socket->send(text);
    // The tip goes out with its type inside quotes.
    std::snprintf(text, sizeof text, "{\"%s\":%d,\"%s\":\"%d\"}", "14", 20, "7", 8);
    table.socket->send(text);
    std::snprintf(text, sizeof text, "{\"%s\":%d,\"%s\":%d}", "7", 10, "2", self.id);
    table.socket->send(text);
    std::snprintf(text, sizeof text, "{\"%s\":%d,\"%s\":%d,\"%s\":%d,\"%s\":%d,\"%s\":%d}", "7", 7, "100", 0,
                  "103", 2, "101", self.id, "102", -1);
    table.socket->send(text);
    std::snprintf(text, sizeof text, "{\"%s\":%d}", "7", 11);
    table.socket->send(text);
    ASSERT_TRUE(test::pumpUntil([&] { return mine.size() == 5; })) << testing::PrintToString(mine);

    rapidjson::Document sit = parseText(mine[0]);
    EXPECT_EQ(JsonUtil::getInt(&sit, "7"), 12);
    EXPECT_GT(JsonUtil::getInt(&sit, "4"), 0);
    const int64_t buyIn = JsonUtil::getInt64(&sit, "10");
    EXPECT_EQ(buyIn, data->getZone(1)->maxLoseScore);
    rapidjson::Document tip = parseText(mine[1]);
    EXPECT_EQ(JsonUtil::getInt(&tip, "7"), 8);
    EXPECT_EQ(JsonUtil::getInt64(&tip, "10"), buyIn - 20);
    rapidjson::Document info = parseText(mine[2]);
    EXPECT_EQ(JsonUtil::getInt(&info, "7"), 10);
    EXPECT_EQ(JsonUtil::getString(&info, "16"), self.realName);
    EXPECT_EQ(JsonUtil::getInt64(&info, "10"), buyIn - 20);
    rapidjson::Document chat = parseText(mine[3]);
    EXPECT_EQ(JsonUtil::getInt(&chat, "100"), 0);
    EXPECT_EQ(JsonUtil::getInt(&chat, "103"), 2);
    rapidjson::Document stand = parseText(mine[4]);
    EXPECT_EQ(JsonUtil::getInt(&stand, "7"), 11);

    // The tip left the account.
    Reply me = get("/rest/UserService/user");
    ASSERT_EQ(me.code, 200);
    EXPECT_EQ(JsonUtil::getInt64(&me.doc, "score"), self.score - 20);
}
