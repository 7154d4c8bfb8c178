// The table's wire format: key and type names, the address rule, outbound texts, the receiving steps
// (acknowledgement and dispatch rules) and the value encodings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "table/BetType.h"
#include "table/Card.h"
#include "table/HandClass.h"
#include "table/MessageType.h"
#include "table/PlayerChipsAction.h"
#include "table/TableAddress.h"
#include "table/TableKeys.h"
#include "table/TableMessages.h"
#include "table/TableReceiver.h"

using namespace table;

namespace {

// While one of these is alive, engine log lines collect in lines instead of going to stderr. The
// hook captures this, so the object must stay where it was built and must not be copied.
struct LogCapture {
    std::vector<std::string> lines;
    engine::LogHook previous;
    LogCapture() {
        previous = engine::setLogHook([this](const std::string& line) { lines.push_back(line); });
        engine::setLogToStderr(false);
    }
    ~LogCapture() {
        // The earlier hook has to go back before lines is destroyed, or the next log call would
        // write into a dead vector. Captures nest for the same reason: each one hands back the
        // hook it found.
        engine::setLogHook(previous);
        engine::setLogToStderr(true);
    }
};

// Parse errors are not reported, so callers must pass well-formed JSON. RapidJSON keeps repeated
// members in their order, which the dump test below relies on.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    return d;
}

// A receiver whose every handler records its type and whose sender records frames.
struct Recorder {
    TableReceiver receiver;
    std::vector<int> handled;
    std::vector<std::string> sent;
    Recorder() {
        // Each handler holds its own copy of t. With every type in the range covered, an empty
        // handled list means the receiver chose not to dispatch, not that a handler was missing.
        for (int t = 0; t < kMessageTypeCount; ++t)
            receiver.setHandler(t, [this, t](const rapidjson::Value&) { handled.push_back(t); });
        receiver.setSender([this](const std::string& text) { sent.push_back(text); });
    }
    // The receiver gets the parsed document and the raw text: the first drives dispatch, the
    // second is what the log repeats.
    void feed(const std::string& text) {
        rapidjson::Document d = parse(text);
        receiver.receive(d, text);
    }
};

}  // namespace

TEST(TableProtocol, KeyAndTypeTables) {
    EXPECT_STREQ(tableKeyName(0), "key");
    EXPECT_STREQ(tableKeyName(19), "bet_chips");
    EXPECT_STREQ(tableKeyName(23), "round_bet_chps");
    EXPECT_STREQ(tableKeyName(37), "results");
    // Numbers without a name, past the table or negative all give an empty string, never null.
    // tableKey differs: it gives the digits as text even for 99, which has no name.
    EXPECT_STREQ(tableKeyName(38), "");
    EXPECT_STREQ(tableKeyName(99), "");
    EXPECT_STREQ(tableKeyName(100), "");
    EXPECT_STREQ(tableKeyName(-1), "");
    EXPECT_STREQ(tableKey(7), "7");
    EXPECT_STREQ(tableKey(99), "99");
    EXPECT_STREQ(messageTypeName(0), "type");
    EXPECT_STREQ(messageTypeName(14), "deal_private_card");
    EXPECT_STREQ(messageTypeName(23), "alert");
    EXPECT_STREQ(messageTypeName(24), "");
}

// "Game" is dropped in front of every TolvSocketBean, then the session id is appended. The match
// is case sensitive, so "/game/1" only gains the suffix.
TEST(TableProtocol, AddressRule) {
    LogCapture log;
    struct Case {
        const char* room;
        const char* expected;
    } cases[] = {
        {"ws://h:1/GameTolvSocketBean/1", "ws://h:1/TolvSocketBean/1;jsessionid=T"},
        {"ws://h/GameTolvSocketBean/GameTolvSocketBean@3",
         "ws://h/TolvSocketBean/TolvSocketBean@3;jsessionid=T"},
        {"ws://h/game/1", "ws://h/game/1;jsessionid=T"},
        // The replacement can complete a new occurrence; searching from the start catches it.
        {"ws://h/GameGameTolvSocketBean", "ws://h/TolvSocketBean;jsessionid=T"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        EXPECT_EQ(tableSocketAddress(c.room, "T"), c.expected) << c.room;
        ASSERT_EQ(log.lines.size(), 2u);
        // The token never reaches the log.
        std::string shown = c.expected;
        // The mask replaces exactly one character because the token here is the single letter T; a
        // longer token would need a longer replacement.
        shown.replace(shown.size() - 1, 1, "***");
        EXPECT_EQ(log.lines[0], std::string("url==") + c.room + ";jsessionid=***");
        EXPECT_EQ(log.lines[1], "url1==" + shown);
    }
}

// Texts are compared whole, so member order and number or string form both count: recv sends its
// id as 5, ping sends it as "1", and reward sends its type as "8".
TEST(TableProtocol, OutboundWireTexts) {
    LogCapture log;
    EXPECT_EQ(TableMessages::recv(5), R"({"7":22,"1":5})");
    EXPECT_EQ(TableMessages::ping(1), R"({"7":21,"1":"1"})");
    EXPECT_EQ(TableMessages::bet(0, 1), R"({"19":0,"7":2,"18":1})");
    EXPECT_EQ(log.lines.back(), "bet_chips==0,key_type==bet,bet_type==1");
    EXPECT_EQ(TableMessages::bet(400, 0), R"({"19":400,"7":2,"18":0})");
    EXPECT_EQ(TableMessages::standup(), R"({"7":11})");
    EXPECT_EQ(TableMessages::sitdown(), R"({"7":12})");
    EXPECT_EQ(TableMessages::player(10007), R"({"7":10,"2":10007})");
    EXPECT_EQ(TableMessages::reward(), R"({"14":20,"7":"8"})");
    // The arguments land under keys 100, 103 and 101 in that order; 102 is -1 without any argument
    // for it.
    EXPECT_EQ(TableMessages::msg(1, -3, 42), R"({"7":7,"100":1,"103":-3,"101":42,"102":-1})");
}

// Acknowledging and dispatching are decided separately. Types above 0 are acknowledged, even 30,
// which has no handler; type 0 is dispatched without acknowledgement, and -2 gets neither. An id
// that is missing or sent as text is acknowledged as 0, so "1":"6" answers with "1":0.
TEST(TableProtocol, AcknowledgementAndDispatchRules) {
    LogCapture log;
    struct Case {
        const char* in;
        std::vector<std::string> sent;
        std::vector<int> handled;
    } cases[] = {
        {R"({"7":21,"1":5})", {R"({"7":22,"1":5})"}, {}},  // ping: acknowledged only
        {R"({"7":9})", {R"({"7":22,"1":0})"}, {9}},
        {R"({"7":0,"1":4})", {}, {0}},
        {R"({"1":4})", {}, {0}},
        {R"({"7":"19"})", {}, {0}},  // a type sent as text reads as 0
        {R"({"7":-2,"1":4})", {}, {}},
        {R"({"7":30,"1":8})", {R"({"7":22,"1":8})"}, {}},
        {R"({"7":3,"1":"6"})", {R"({"7":22,"1":0})"}, {3}},
        {R"({"7":19,"1":77,"9":[]})", {R"({"7":22,"1":77})"}, {19}},
    };
    for (const Case& c : cases) {
        // A fresh recorder per case keeps frames and types of earlier cases out of the comparison.
        Recorder r;
        r.feed(c.in);
        EXPECT_EQ(r.sent, c.sent) << c.in;
        EXPECT_EQ(r.handled, c.handled) << c.in;
    }
    // The ping is neither logged nor dumped.
    log.lines.clear();
    Recorder r;
    r.feed(R"({"7":21,"1":5})");
    EXPECT_TRUE(log.lines.empty());
}

// A frame is logged once, as it arrived (not written again from the parsed document), after its type line.
TEST(TableProtocol, LogLinesAndDump) {
    LogCapture log;
    Recorder r;
    // The space after "7":3, is deliberate: writing the document out again would lose it, so the
    // comparison with result1 proves that the raw text was logged.
    const std::string frame = R"({"7":3, "1":12,"2":10001,"26":[1,2],"16":"Ann","20":true,"55":9})";
    r.feed(frame);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0],
              "---------------------------------------webSocket--------------------------------------- type "
              "== beted");
    EXPECT_EQ(log.lines[1], "result1==" + frame);
    // Out of the type table: no type line, the frame still.
    log.lines.clear();
    r.feed(R"({"7":40})");
    EXPECT_EQ(log.lines, std::vector<std::string>{R"(result1=={"7":40})"});
    // Staged without its text: only the type line.
    log.lines.clear();
    rapidjson::Document staged = parse(frame);
    r.receiver.receive(staged);
    EXPECT_EQ(log.lines.size(), 1u);

    // The diagnostic form: key order, the first of a repeated member; "07" and "100" are no keys; arrays
    // and flags are left out.
    EXPECT_EQ(TableReceiver::dumpFields(parse(frame)),
              "id:12, player_id:10001, type:3, type:beted, nickname:Ann, :9, ");
    // Key 7 yields two entries, the number and then its type name, which is empty for 40. An
    // unnamed key still prints its value, hence ":9" for 55 above.
    EXPECT_EQ(TableReceiver::dumpFields(parse(R"({"7":40})")), "type:40, type:, ");
    EXPECT_EQ(
        TableReceiver::dumpFields(parse(R"({"15":"x","2":1,"7":3,"2":5,"07":4,"100":1,"9":[],"20":false})")),
        "player_id:1, type:3, type:beted, name:x, ");
}

// The handler empties the receiver that is running it. Id 3 would normally be acknowledged; sent
// stays empty because the acknowledgement follows the handler and clear() has dropped the sender
// by then.
TEST(TableProtocol, HandlerMayClearTheReceiver) {
    TableReceiver receiver;
    std::vector<std::string> sent;
    receiver.setSender([&](const std::string& s) { sent.push_back(s); });
    receiver.setHandler(MSG_END, [&](const rapidjson::Value&) { receiver.clear(); });
    receiver.setLogging(false);
    rapidjson::Document d = parse(R"({"7":16,"1":3})");
    receiver.receive(d);
    EXPECT_TRUE(sent.empty());  // cleared: nothing more goes out
    receiver.receive(d);
    EXPECT_TRUE(sent.empty());
}

// Suit is card / 13 (diamond, club, heart, spade) and rank is card % 13, from "2" at 0 to "a" at
// 12. Card 34 is 2 * 13 + 8, the ten of hearts. Outside 0 to 51 all three names are empty.
TEST(TableProtocol, CardNumbers) {
    struct Case {
        int card;
        const char* suit;
        const char* rank;
        const char* color;
    } cases[] = {
        {0, "diamond", "2", "red"}, {12, "diamond", "a", "red"}, {13, "club", "2", "black"},
        {34, "heart", "10", "red"}, {51, "spade", "a", "black"}, {-1, "", "", ""},
        {52, "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Card::suitName(c.card), c.suit) << c.card;
        EXPECT_STREQ(Card::rankName(c.card), c.rank) << c.card;
        EXPECT_STREQ(Card::colorName(c.card), c.color) << c.card;
    }
}

// The array index is the bet type on the wire; 5 and 6 share the silent bet, and -1 falls back to
// a call.
TEST(TableProtocol, BetTypesStatusesAndHandClasses) {
    const PlayerChipsAction expected[] = {PLAYER_RAISE, PLAYER_CALL,       PLAYER_ALLIN,      PLAYER_CHECK,
                                          PLAYER_FOLD,  PLAYER_SILENT_BET, PLAYER_SILENT_BET, PLAYER_CALL};
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(chipsActionForBet(t), expected[t]) << t;
    EXPECT_EQ(chipsActionForBet(-1), PLAYER_CALL);
    EXPECT_STREQ(statusIconName(PLAYER_CALL2), "icon_status_call.png");
    EXPECT_STREQ(statusIconName(PLAYER_SILENT_BET), "icon_status_thinking.png");
    EXPECT_STREQ(statusIconName(PLAYER_WAITING), "icon_status_waiting.png");
    EXPECT_STREQ(statusIconName(9), "");
    EXPECT_STREQ(statusVoiceWord(PLAYER_ALLIN), "allin");
    EXPECT_STREQ(statusVoiceWord(PLAYER_THINKING), "");
    // Hand classes count down in strength: 1 is the royal flush, 10 the high card. The neighbours
    // 0 and 11 give empty text.
    EXPECT_STREQ(HandClass::name(10), "高牌");
    EXPECT_STREQ(HandClass::titleImage(10), "title_0_highcard.png");
    EXPECT_STREQ(HandClass::name(1), "皇家同花顺");
    EXPECT_STREQ(HandClass::titleImage(1), "title_0_royalflush.png");
    EXPECT_STREQ(HandClass::name(0), "");
    EXPECT_STREQ(HandClass::titleImage(0), "");
    EXPECT_STREQ(HandClass::titleImage(11), "");
}
