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
#include "table/TableEntry.h"
#include "table/TableSocket.h"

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

}  // namespace

// ---- recording ----

TableRecorder::TableRecorder(const std::string& path) : m_out(path, std::ios::trunc) {
    m_ok = bool(m_out);
    if (!m_ok) {
        engine::log("kelpoker: can't write the session file %s", path.c_str());
        return;
    }
    if (auto* scheduler = engine::Director::getInstance()->getScheduler())
        scheduler->schedule([this](float dt) { m_time += double(dt); }, this, 0.0f, false, kClockKey);
    table::TableSocket::setFrameTap(
        [this](bool outbound, const std::string& text) { write(outbound ? "out" : "in", text); });
}

TableRecorder::~TableRecorder() {
    if (!m_ok) return;
    table::TableSocket::setFrameTap(nullptr);
    if (auto* scheduler = engine::Director::getInstance()->getScheduler())
        scheduler->unschedule(kClockKey, this);
}

void TableRecorder::write(const std::string& dir, const std::string& text) {
    if (!m_userWritten) {
        m_userWritten = true;
        write("user", userJson());
    }
    rapidjson::Document frame;
    frame.Parse(text.c_str(), text.size());
    rapidjson::StringBuffer b;
    rapidjson::Writer<rapidjson::StringBuffer> w(b);
    w.StartObject();
    w.Key("t");
    w.Double(std::round(m_time * 1e4) / 1e4);
    w.Key("dir");
    w.String(dir.c_str());
    w.Key(dir == "user" ? "user" : "frame");
    if (!frame.HasParseError() && frame.IsObject())
        frame.Accept(w);
    else
        w.String(text.c_str(), rapidjson::SizeType(text.size()));
    w.EndObject();
    m_out << b.GetString() << '\n' << std::flush;
}

bool readSession(const std::string& path, std::vector<SessionFrame>& frames, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "can't read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        rapidjson::Document d;
        d.Parse(line.c_str(), line.size());
        const char* field = nullptr;
        if (!d.HasParseError() && d.IsObject() && d.HasMember("t") && d["t"].IsNumber() &&
            d.HasMember("dir") && d["dir"].IsString())
            field = std::string(d["dir"].GetString()) == "user" ? "user" : "frame";
        if (!field || !d.HasMember(field)) {
            error = path + ":" + std::to_string(number) + ": not a session record";
            return false;
        }
        SessionFrame f;
        f.time = d["t"].GetDouble();
        f.dir = d["dir"].GetString();
        const rapidjson::Value& v = d[field];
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
    for (const SessionFrame& f : m_frames)
        if (f.dir == "user") applyUser(f.text);
    static kel::Zone zone;
    zone.id = 1;
    // No server: the session's frames are fed straight to the table, and what it sends goes nowhere.
    engine::Scene* scene = nullptr;
    m_table = table::openTable(&zone, 1, "", &scene);
    if (!m_table) return false;
    m_scene = scene;
    return true;
}

void TableReplay::runTo(double seconds) {
    auto* director = engine::Director::getInstance();
    auto feedDue = [this] {
        for (; m_next < m_frames.size() && m_frames[m_next].time <= m_clock + 1e-9; ++m_next) {
            const SessionFrame& f = m_frames[m_next];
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

void summarise(engine::Node* node, const std::string& path, std::string& out) {
    std::string here = path;
    const std::string& name = node->getName();
    if (!name.empty()) {
        here = path + "/" + name;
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
