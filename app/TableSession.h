#pragma once

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/RefPtr.h"
#include "engine/scene/Scene.h"

namespace table {
class GameNormalController;
}

// A table session: every WebSocket frame in and out with its time, one JSON object a line:
//   {"t":0,"dir":"user","user":{"id":501,"realName":"...","gender":0,...}}   who was playing (no token)
//   {"t":1.25,"dir":"in","frame":{...}}       a frame received, "t" in seconds since recording began
//   {"t":1.3,"dir":"out","frame":{...}}       a frame sent
//   {"t":1.25,"dir":"scene","scene":{...}}   the table just before the next frame in: visible seats
//                                             (id, x, y, moving, stack label, status and card backs shown,
//                                             dim), pot labels, bet spots shown, whether anything flies,
//                                             the chairs; skipped when reading a session
// A frame that is not a JSON object is kept as a string ("frame":"...").
struct SessionFrame {
    double time = 0;
    std::string dir;   // "in", "out" or "user"
    std::string text;  // the frame as it went over the wire (for "user": the user object)
};

// `kelpoker --record FILE`: writes the session of every table the game opens while it runs. Time is the
// engine's (the sum of frame steps), so a headless run records the fixed step it ran with.
class TableRecorder {
  public:
    // Fails (ok() false, with a log line) when the file cannot be written.
    explicit TableRecorder(const std::string& path);
    ~TableRecorder();
    TableRecorder(const TableRecorder&) = delete;
    TableRecorder& operator=(const TableRecorder&) = delete;
    bool ok() const { return m_ok; }
    using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

  private:
    void write(const std::string& dir, const std::string& text);
    void writeRecord(const std::string& dir, const char* key, const std::function<bool(Writer&)>& body);
    std::ofstream m_out;
    bool m_ok = false;
    bool m_userWritten = false;
    double m_time = 0;
};

// Reads a session file; false (with `error` naming the line) when a line is not a session record.
bool readSession(const std::string& path, std::vector<SessionFrame>& frames, std::string& error);

// A table staged offline as the zone entry stages it ("layout/game.kel", the controller's room, no
// server), fed the inbound frames of a session at their recorded times with the engine's fixed step, so
// that the same session always gives the same table. The caller sets up the director's view and the
// search paths.
class TableReplay {
  public:
    explicit TableReplay(std::vector<SessionFrame> frames);
    ~TableReplay();
    // Loads the table and runs it; false when the layout has no table controller.
    bool stage();
    // Runs frames of 1/60 s until the replay clock reaches `seconds`, feeding each inbound frame whose
    // time has come.
    void runTo(double seconds);
    double clock() const { return m_clock; }
    // The time of the last frame of the session.
    double end() const;
    size_t fed() const { return m_next; }
    engine::Scene* scene() const { return m_scene.get(); }
    table::GameNormalController* table() const { return m_table; }

    // The table's state for comparisons: every named node of the scene in tree order with its
    // visibility, and a label's text (the wall clock's label left out).
    static std::string summary(engine::Node* root);

  private:
    std::vector<SessionFrame> m_frames;
    size_t m_next = 0;
    double m_clock = 0;
    engine::RefPtr<engine::Scene> m_scene;
    table::GameNormalController* m_table = nullptr;
};
