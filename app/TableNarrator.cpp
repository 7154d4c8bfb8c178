/*
 * Answers a script's questions about the poker table in words. seat() reads the live controller,
 * hand() rebuilds the last hand from log lines and the end-of-hand message found among them, and
 * summary() reports the counters the other two keep. m_hands and m_won rise in hand(), while
 * m_firstChips is set by the first seat() that finds the player seated. Without such a call
 * summary() leaves the chips out.
 */
#include "app/TableNarrator.h"

#include <rapidjson/document.h>

#include <memory>
#include <regex>

#include "app/HeadlessDriver.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "table/Card.h"
#include "table/GameNormalController.h"
#include "table/MessageType.h"
#include "table/TableKeys.h"

namespace {

table::GameNormalController* runningTable() {
    engine::Scene* s = engine::Director::getInstance()->getRunningScene();
    // While a transition runs it is itself the running scene, so the table is looked for in the
    // scene coming in.
    if (auto* t = dynamic_cast<engine::TransitionScene*>(s)) s = t->getInScene();
    engine::Node* layer = s ? s->getChildByName("visibleLayer") : nullptr;
    return layer ? dynamic_cast<table::GameNormalController*>(layer->getComponent("GameNormalController"))
                 : nullptr;
}

// The messages name their members by number written as text: key 7 is looked up as "7". Anything
// but an object gives null, so callers may pass a document that failed to parse.
const rapidjson::Value* member(const rapidjson::Value& v, int key) {
    if (!v.IsObject()) return nullptr;
    std::string k = std::to_string(key);
    auto it = v.FindMember(k.c_str());
    return it == v.MemberEnd() ? nullptr : &it->value;
}

int intMember(const rapidjson::Value& v, int key, int fallback = 0) {
    const rapidjson::Value* m = member(v, key);
    // A fraction or a number beyond 32 bits isn't an int for rapidjson and gives the fallback as
    // well.
    return m && m->IsInt() ? m->GetInt() : fallback;
}

std::string cardsText(const std::vector<int>& cards) {
    std::string out;
    for (int c : cards)
        if (table::Card::isCard(c)) out += (out.empty() ? "" : " ") + TableNarrator::cardText(c);
    return out;
}

}  // namespace

void TableNarrator::install() {
    // The lambda shares ownership, which keeps the narrator and its counters alive from one
    // question to the next after install() returns.
    auto narrator = std::make_shared<TableNarrator>();
    HeadlessDriver::addNarrator("table",
                                [narrator](const std::string& what, const std::vector<std::string>& log) {
                                    return narrator->describe(what, log);
                                });
}

std::string TableNarrator::cardText(int card) {
    if (!table::Card::isCard(card)) return "?";
    static const char* const suits[4] = {"♦", "♣", "♥", "♠"};
    std::string rank = table::Card::rankName(card);
    for (char& ch : rank)
        ch = char(std::toupper(static_cast<unsigned char>(ch)));
    // The suit indexes a table of four; the isCard test above is what keeps other values away from
    // it.
    return rank + suits[table::Card::suit(card)];
}

// Classes run from 1, the best, to 10: 9 gives "a pair". Outside that range the empty string tells
// hand() to leave the hand out.
const char* TableNarrator::handName(int handClass) {
    static const char* const names[10] = {
        "a royal flush", "a straight flush", "four of a kind", "a full house", "a flush",
        "a straight",    "three of a kind",  "two pairs",      "a pair",       "high card"};
    return handClass >= 1 && handClass <= 10 ? names[handClass - 1] : "";
}

std::string TableNarrator::describe(const std::string& what, const std::vector<std::string>& recentLog) {
    if (what == "seat") return seat();
    if (what == "hand") return hand(recentLog);
    if (what == "summary") return summary();
    return "(the table narrator tells seat, hand or summary, not \"" + what + "\")";
}

std::string TableNarrator::seat() {
    table::GameNormalController* t = runningTable();
    if (!t || !t->Self()) return "not at a table";
    table::PlayerInfo* self = t->Self();
    // -1 means not set yet. The first seated count stays for good, so a later change of chips
    // shows up in m_lastChips alone.
    if (m_firstChips < 0 && self->position > 0) m_firstChips = self->chips;
    int others = 0;
    for (const auto& p : t->getPlayers())
        if (p && p->position > 0 && !p->isSelf) ++others;
    std::string company = std::to_string(others) + (others == 1 ? " other player" : " other players");
    // A watcher returns before m_lastChips is touched, which keeps the count from when he last
    // sat.
    if (self->position <= 0) return "watching the table with " + company + " seated";
    m_lastChips = self->chips;
    return "seated in seat " + std::to_string(self->position) + " with " + std::to_string(self->chips) +
           " chips, " + company + " at the table";
}

std::string TableNarrator::hand(const std::vector<std::string>& recentLog) {
    table::GameNormalController* t = runningTable();
    const int selfId = t && t->Self() ? t->Self()->id : 0;
    auto nameOf = [t, selfId](int id) -> std::string {
        if (id == selfId) return "you";
        if (t)
            for (const auto& p : t->getPlayers())
                if (p && p->id == id) return p->nickname.empty() ? p->name : p->nickname;
        return "player " + std::to_string(id);
    };
    // These patterns follow the wording of the table's log lines; if that wording changes, the
    // hand is no longer found. They are static so that they are compiled once.
    static const std::regex hole("^onDealPrivateCard cardNumber== (-?\\d+)");
    static const std::regex board("^onDealPublicCard cardNumber== (-?\\d+)");
    static const std::regex frame("^result1==(\\{.*\\})$");
    std::vector<int> mine, shared;
    std::string over;
    std::smatch m;
    for (const std::string& line : recentLog) {
        if (std::regex_search(line, m, hole)) {
            if (mine.size() == 2) mine.clear();  // a second hand in the same stretch of log
            mine.push_back(std::stoi(m[1]));
        } else if (std::regex_search(line, m, board)) {
            shared.push_back(std::stoi(m[1]));
        } else if (std::regex_search(line, m, frame)) {
            rapidjson::Document doc;
            doc.Parse(m[1].str().c_str());
            // A later ending overwrites an earlier one, so a call tells and counts at most one
            // hand, the latest in the log.
            if (intMember(doc, table::KEY_TYPE) == table::MSG_OVER) over = m[1];
        }
    }
    // The counters are touched after this test, so a look with no finished hand leaves them as
    // they were.
    if (over.empty()) return "no hand has ended since the last look";
    ++m_hands;
    std::string out = "hand " + std::to_string(m_hands) + ": ";
    out += mine.empty() ? "you sat this one out" : "your cards " + cardsText(mine);
    out += shared.empty() ? ", no board" : ", board " + cardsText(shared);

    rapidjson::Document doc;
    doc.Parse(over.c_str());
    int pot = 0;
    // Main and side pots are added up: [300, 120] is told as pot 420.
    if (const rapidjson::Value* pots = member(doc, table::KEY_POT_CHIPS); pots && pots->IsArray())
        for (const auto& p : pots->GetArray())
            if (p.IsInt()) pot += p.GetInt();
    out += ", pot " + std::to_string(pot);
    std::string winners;
    bool selfWon = false;
    // The results are a list of lists, the inner ones holding players' entries. A player with
    // winnings in two lists is named twice in the text, but selfWon lets m_won rise by one per
    // hand.
    if (const rapidjson::Value* results = member(doc, table::KEY_RESULTS); results && results->IsArray())
        for (const auto& potEntries : results->GetArray()) {
            if (!potEntries.IsArray()) continue;
            for (const auto& e : potEntries.GetArray()) {
                const int win = intMember(e, table::KEY_WIN_CHIPS);
                const int id = intMember(e, table::KEY_PLAYER_ID);
                // Done before the test for a win, so that a lost hand updates the player's chips
                // too; an entry without the count keeps the old value.
                if (id == selfId) m_lastChips = intMember(e, table::KEY_PLAYER_CHIPS, m_lastChips);
                if (win <= 0) continue;
                selfWon = selfWon || id == selfId;
                std::string who = nameOf(id) + (id == selfId ? " win " : " wins ") + std::to_string(win);
                const char* with = handName(intMember(e, table::KEY_CARDS_TYPE));
                std::vector<int> best;
                if (const rapidjson::Value* b = member(e, table::KEY_CARDS); b && b->IsArray())
                    for (const auto& c : b->GetArray())
                        if (c.IsInt()) best.push_back(c.GetInt());
                // A win with no known hand class or no cards is told by its sum alone.
                if (*with && !best.empty())
                    who += std::string(" with ") + with + " (" + cardsText(best) + ")";
                winners += (winners.empty() ? "" : "; ") + who;
            }
        }
    if (selfWon) ++m_won;
    out += winners.empty() ? ", nobody wins" : "; " + winners;
    // The live count, when the player still sits at a table, takes precedence over the one from
    // the message.
    if (t && t->Self() && t->Self()->position > 0) m_lastChips = t->Self()->chips;
    return out;
}

std::string TableNarrator::summary() {
    std::string out = std::to_string(m_hands) + (m_hands == 1 ? " hand" : " hands") + " played, " +
                      std::to_string(m_won) + " won";
    if (m_firstChips >= 0 && m_lastChips >= 0)
        out += ", chips at the table " + std::to_string(m_firstChips) + " -> " + std::to_string(m_lastChips);
    return out;
}
