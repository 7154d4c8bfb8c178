/*
 * Records a live table's frames to disk, loads such a recording and plays it into a table with no
 * server. The recorder sums frame steps into a clock and taps KelDirector's traffic; the first
 * frame is preceded by a user record, and a frame coming in also by a scene record. readSession
 * drops the scene records and turns the rest into SessionFrame values. TableReplay needs stage()
 * before runTo(), which steps the director and hands inbound frames to the controller's onMessage.
 * userJson and applyUser must agree on their keys.
 */
#include "app/TableSession.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>

#include "data/KelManager.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Label.h"
#include "framework/JsonUtil.h"
#include "framework/KelDirector.h"
#include "table/GameNormalController.h"
#include "table/PlayerInfo.h"
#include "table/TableNodes.h"

namespace {

const char* const kClockKey = "tableRecorderClock";
constexpr double kStep = 1.0 / 60;

std::string userJson() {
    const kel::User* u = kel::KelManager::getInstance()->getUser();
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    w.StartObject();
    w.Key("id");
    w.Int(u->id);
    w.Key("name");
    w.String(u->name.c_str());
    w.Key("realName");
    w.String(u->realName.c_str());
    w.Key("gender");
    w.Int(u->gender);
    w.Key("levelName");
    w.String(u->levelName.c_str());
    w.Key("score");
    w.Int64(u->score);
    w.Key("count1");
    w.Int64(u->count1);
    w.Key("count2");
    w.Int64(u->count2);
    w.Key("count3");
    w.Int64(u->count3);
    w.EndObject();
    return b.GetString();
}

// Text that is not a JSON object changes nothing. Id, names, gender and level are overwritten even
// when their keys are absent, while score and the three counts then keep their present values.
void applyUser(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str());
    if (!d.IsObject()) return;
    kel::User* u = kel::KelManager::getInstance()->getUser();
    u->id = kel::JsonUtil::getInt(d, "id");
    u->name = kel::JsonUtil::getString(d, "name");
    u->realName = kel::JsonUtil::getString(d, "realName");
    u->gender = kel::JsonUtil::getInt(d, "gender");
    u->levelName = kel::JsonUtil::getString(d, "levelName");
    if (d.HasMember("score") && d["score"].IsInt64()) u->score = d["score"].GetInt64();
    for (auto [key, field] : {std::pair<const char*, int64_t*>{"count1", &u->count1},
                              {"count2", &u->count2},
                              {"count3", &u->count3}})
        if (d.HasMember(key) && d[key].IsInt64()) *field = d[key].GetInt64();
}

// The table as a player sees it, for checks against what the server said: the visible seats (whose,
// where, moving or not, the stack label, whether the status icon and the card backs show, dimmed or
// not), the pot labels and bet spots on show, and whether anything on the table is still flying.
// False when no table is the running scene.
bool writeTableScene(TableRecorder::Writer& w) {
    // A null at any link of this chain, from the running scene to the room, ends in false before
    // anything is written, and writeRecord then drops the whole line.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    engine::Node* layer = scene ? scene->getChildByName("visibleLayer") : nullptr;
    auto* table =
        layer ? dynamic_cast<table::GameNormalController*>(layer->getComponent("GameNormalController"))
              : nullptr;
    engine::Node* tableNode = table ? table->getTableNode() : nullptr;
    if (!tableNode || !table->getRoom()) return false;
    auto label = [](engine::Node* root, const char* name) {
        auto* l = dynamic_cast<engine::Label*>(table::findNamed(root, name));
        return l ? l->getString() : std::string();
    };
    auto shown = [](engine::Node* root, const char* name) {
        engine::Node* n = table::findNamed(root, name);
        return n && n->isVisible();
    };
    w.StartObject();
    w.Key("seats");
    w.StartArray();
    bool busy = false;
    for (engine::Node* child : tableNode->getChildren()) {
        // This test comes before the seat filter, so a moving child that is hidden or is no seat
        // counts too; children tagged 4008 are left out.
        if (child->getTag() != 4008 && child->getNumberOfRunningActions() > 0) busy = true;
        if (child->getTag() != 4003 || !child->isVisible()) continue;
        // The cast is unchecked: a child tagged 4003 must carry a PlayerInfo or null as its user
        // data, and null is written as id 0.
        auto* info = static_cast<table::PlayerInfo*>(child->getUserData());
        w.StartObject();
        w.Key("id");
        w.Int(info ? info->id : 0);
        w.Key("x");
        w.Double(double(child->getPositionX()));
        w.Key("y");
        w.Double(double(child->getPositionY()));
        w.Key("moving");
        w.Bool(child->getNumberOfRunningActions() > 0);
        w.Key("stack");
        w.String(label(child, "remain_chips_label").c_str());
        w.Key("status");
        w.Bool(shown(child, "status"));
        w.Key("backs");
        w.Bool(shown(child, "card_back"));
        w.Key("dim");
        w.Bool(child->getOpacity() < 255);
        w.EndObject();
    }
    w.EndArray();
    w.Key("pots");
    w.StartArray();
    for (const auto& pot : table->getRoom()->potNodes)
        if (pot && pot->isVisible()) w.String(label(pot.get(), "chip_num").c_str());
    w.EndArray();
    int bets = 0;
    for (const auto& player : table->getPlayers())
        if (player->betNode && player->betNode->isVisible()) ++bets;
    w.Key("bets");
    w.Int(bets);
    w.Key("busy");
    w.Bool(busy);
    w.Key("chairs");
    w.StartArray();
    for (const engine::Vec2& chair : table->getChairPositions()) {
        w.StartArray();
        w.Double(double(chair.x));
        w.Double(double(chair.y));
        w.EndArray();
    }
    w.EndArray();
    w.EndObject();
    return true;
}

}  // namespace

// ---- recording ----

TableRecorder::TableRecorder(const std::string& path) : m_out(path, std::ios::trunc) {
    m_ok = bool(m_out);
    if (!m_ok) {
        engine::log("kelpoker: can't write the session file %s", path.c_str());
        return;
    }
    // Both callbacks hold a bare `this`, so the recorder must stay at one address and the
    // destructor must take them off. Without a writable file neither is installed.
    if (auto* scheduler = engine::Director::getInstance()->getScheduler())
        scheduler->schedule([this](float dt) { m_time += double(dt); }, this, 0.0f, false, kClockKey);
    kel::KelDirector::getInstance()->setFrameTap(
        [this](bool outbound, const std::string& text) { write(outbound ? "out" : "in", text); });
}

TableRecorder::~TableRecorder() {
    if (!m_ok) return;
    kel::KelDirector::getInstance()->setFrameTap(nullptr);
    if (auto* scheduler = engine::Director::getInstance()->getScheduler())
        scheduler->unschedule(kClockKey, this);
}

void TableRecorder::write(const std::string& dir, const std::string& text) {
    // The flag is set before the nested call because that call enters write() again and would
    // otherwise recurse without end. The user is read at the first frame, not at construction.
    if (!m_userWritten) {
        m_userWritten = true;
        write("user", userJson());
    }
    // Before each frame in, the table as it stands after the frames before (and the time since).
    if (dir == "in") writeRecord("scene", "scene", writeTableScene);
    // A JSON object is nested in the record as an object. Other text, such as an array or broken
    // JSON, becomes an escaped string, so a line break in it can't split the record.
    rapidjson::Document frame;
    frame.Parse(text.c_str(), text.size());
    writeRecord(dir, dir == "user" ? "user" : "frame", [&](Writer& w) {
        if (!frame.HasParseError() && frame.IsObject())
            frame.Accept(w);
        else
            w.String(text.c_str(), rapidjson::SizeType(text.size()));
        return true;
    });
}

// One line: {"t":..., "dir":DIR, KEY: what `body` writes}; nothing when `body` answers false.
void TableRecorder::writeRecord(const std::string& dir, const char* key,
                                const std::function<bool(Writer&)>& body) {
    // The line is built in memory, so a body that answers false leaves no half-written record in
    // the file.
    rapidjson::StringBuffer b;
    Writer w(b);
    w.StartObject();
    w.Key("t");
    // Rounded to four decimals: a clock of 0.0166667 after one 1/60 s step is written as 0.0167.
    w.Double(std::round(m_time * 1e4) / 1e4);
    w.Key("dir");
    w.String(dir.c_str());
    w.Key(key);
    if (!body(w)) return;
    w.EndObject();
    m_out << b.GetString() << '\n' << std::flush;
}

// Frames are appended to what the vector already holds, and on failure those read before the bad
// line stay in it.
bool readSession(const std::string& path, std::vector<SessionFrame>& frames, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "can't read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank lines are counted before they are skipped, so the number in the error matches the
        // line in an editor.
        ++number;
        if (line.empty()) continue;
        rapidjson::Document d;
        d.Parse(line.c_str(), line.size());
        const char* field = nullptr;
        if (!d.HasParseError() && d.IsObject() && d.HasMember("t") && d["t"].IsNumber() &&
            d.HasMember("dir") && d["dir"].IsString()) {
            const std::string dir = d["dir"].GetString();
            if (dir == "scene") continue;  // what the table showed: for checks, not for replaying
            field = dir == "user" ? "user" : "frame";
        }
        if (!field || !d.HasMember(field)) {
            error = path + ":" + std::to_string(number) + ": not a session record";
            return false;
        }
        SessionFrame f;
        f.time = d["t"].GetDouble();
        f.dir = d["dir"].GetString();
        const rapidjson::Value& v = d[field];
        // A string comes back as the frame's own text. An object is serialised again, so it keeps
        // its content but not necessarily the spacing it had on the wire.
        if (v.IsString()) {
            f.text = v.GetString();
        } else {
            rapidjson::StringBuffer b;
            rapidjson::Writer<rapidjson::StringBuffer> w(b);
            v.Accept(w);
            f.text = b.GetString();
        }
        frames.push_back(std::move(f));
    }
    return true;
}

// ---- replay ----

TableReplay::TableReplay(std::vector<SessionFrame> frames) : m_frames(std::move(frames)) {}

TableReplay::~TableReplay() = default;

double TableReplay::end() const {
    return m_frames.empty() ? 0 : m_frames.back().time;
}

bool TableReplay::stage() {
    // The user is set before the layout loads and onInitData runs; with several user records the
    // last one wins.
    for (const SessionFrame& f : m_frames)
        if (f.dir == "user") applyUser(f.text);
    // Its address goes to onInitData, and being static it stays valid after stage() returns.
    static kel::Zone zone;
    zone.id = 1;
    auto* scene = dynamic_cast<engine::Scene*>(kel::KelDirector::load(nullptr, "layout/game.kel", nullptr));
    engine::Node* layer = scene ? scene->getChildByName("visibleLayer") : nullptr;
    m_table = layer ? dynamic_cast<table::GameNormalController*>(layer->getComponent("GameNormalController"))
                    : nullptr;
    if (!m_table) return false;
    m_scene = scene;
    // No server: the session's frames are fed straight to the table, and what it sends goes nowhere.
    m_table->onInitData(&zone, 1, "");
    auto* director = engine::Director::getInstance();
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    return true;
}

// Steps are whole, so the clock may stop short of the target: from 0, runTo(0.04) makes two steps
// and stops near 0.0333, and the next call goes on from there.
void TableReplay::runTo(double seconds) {
    auto* director = engine::Director::getInstance();
    auto feedDue = [this] {
        // Frames go in file order and the first one still in the future stops the loop, so times
        // must not decrease. The 1e-9 absorbs rounding in the summed steps, which could delay a
        // frame due now.
        for (; m_next < m_frames.size() && m_frames[m_next].time <= m_clock + 1e-9; ++m_next) {
            const SessionFrame& f = m_frames[m_next];
            // Outbound and user records are passed over, yet m_next moves past them, so fed()
            // counts them as well.
            if (f.dir != "in" || !m_table) continue;
            rapidjson::Document doc;
            if (kel::JsonUtil::parse(doc, f.text.c_str(), f.text.size()) && doc.IsObject())
                m_table->onMessage(doc);
        }
    };
    feedDue();
    while (m_clock + kStep <= seconds + 1e-9) {
        director->mainLoop(float(kStep));
        m_clock += kStep;
        feedDue();
    }
}

namespace {

// An unnamed node gives no line, but its children are visited under the nearest named ancestor's
// path: a hidden "pot" in an unnamed node in "table" reads "/table/pot hidden".
void summarise(engine::Node* node, const std::string& path, std::string& out) {
    std::string here = path;
    const std::string& name = node->getName();
    if (!name.empty()) {
        here = path + "/" + name;
        // The wall clock's text would make two equal replays differ; children of the label are
        // still walked.
        if (name != "clockLabel") {
            out += here + (node->isVisible() ? " shown" : " hidden");
            if (auto* label = dynamic_cast<engine::Label*>(node)) out += " \"" + label->getString() + "\"";
            out += "\n";
        }
    }
    for (engine::Node* child : node->getChildren())
        summarise(child, here, out);
}

}  // namespace

std::string TableReplay::summary(engine::Node* root) {
    std::string out;
    if (root) summarise(root, "", out);
    return out;
}
