// Physics as the tools show it: the dump's "physicsBody", "physicsWorld" and "joints", the debug view the
// renderer draws over a physics scene, and kelview following a falling body through simulated time.
#include <sys/wait.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <filesystem>

#include "PhysicsTest.h"
#include "engine/render/OffscreenTarget.h"
#include "framework/debug/LayoutDump.h"

using namespace engine;

namespace {

// Writes the value compactly with members in the order they are stored, so two results are equal
// only when member order and number spelling agree as well as the values.
std::string toJson(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    v.Accept(w);
    return buffer.GetString();
}

// Parsing and writing again drops the line breaks and indentation of the raw string literals
// below, so they can be compared with toJson output as plain text. Member order is kept, not
// sorted.
std::string canonical(const std::string& json) {
    rapidjson::Document d;
    d.Parse(json.c_str());
    EXPECT_FALSE(d.HasParseError()) << json;
    return toJson(d);
}

// Whether a pixel near (x, y) is mostly red, the colour of an awake dynamic body's outline.
bool redNear(Canvas& canvas, int x, int y) {
    // The search covers a 5 x 5 block, which absorbs rounding of the outline's position by up to
    // two pixels either way.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            Color4B p = canvas.pixel(x + dx, y + dy);
            if (p.r > 150 && p.g < 120 && p.b < 120) return true;
        }
    return false;
}

// Runs kelview through the shell and returns its standard output; stderr is dropped. The arguments
// go to the shell as they stand, so callers put single quotes round each path, and a path must not
// contain one itself. If popen fails, *exitCode keeps whatever the caller put there.
std::string runTool(const std::string& args, int* exitCode) {
    std::string command = std::string("'") + KELVIEW + "' " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    if (!pipe) return out;
    char buf[4096];
    // Reads until end of file before pclose, since closing early could end the tool in the middle
    // of its output. The buffer has no terminating null, hence the append with a length.
    for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    // pclose gives a wait status, not an exit code: exit 1 arrives as 256 on Linux and has to be
    // decoded. A shell ended by a signal gives -1.
    int status = pclose(pipe);
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

const std::string kPlayground = std::string(KEL_TEST_FIXTURES) + "/physics/playground.kel";

}  // namespace

TEST_F(PhysicsTest, DumpShowsBodiesWorldsAndJoints) {
    engine::Ref* root = run(R"(<Scene physicsWorld="true" physicsDebug="Shape">
        <Node name="hook" positionX="10" positionY="20"><PhysicsBody tag="1" dynamic="false" group="2"/></Node>
        <Node name="bob" positionX="110" positionY="20">
          <PhysicsBody tag="2" positionOffsetX="1" positionOffsetY="2" contactTestBitmask="3" moment="5">
            <CircleShape tag="5" radius="2" density="0.5" restitution="0.25" friction="1"/>
            <BoxShape width="3" height="4"/>
            <EdgeChainShape><Vertex x="0" y="0"/><Vertex x="1" y="2"/></EdgeChainShape>
          </PhysicsBody></Node>
        <JointLimit tag="9" tagA="1" tagB="2" anchorPointXB="1" min="3" max="7"/>
      </Scene>)");
    rapidjson::Document doc;
    kel::LayoutDump::build(root, reader.get(), doc);
    const rapidjson::Value& scene = doc["root"];
    EXPECT_EQ(toJson(scene["extra"]),
              canonical(R"({"physicsWorld": {"gravity": [0, -98], "debug": "shape"}})"));
    const rapidjson::Value& bob = scene["children"][1];
    ASSERT_STREQ(bob["name"].GetString(), "bob");
    // Only the circle has a density, so the body's mass is its alone: 0.5 times pi times 2
    // squared, about 6.28.
    const float mass = 0.5f * 3.14159265f * 4;
    rapidjson::Document expected;
    expected.Parse(R"({"physicsBody": {"tag": 2, "dynamic": true, "rotationEnable": true, "inWorld": true,
        "velocity": [0, 0], "angularVelocity": 0, "mass": 0, "moment": 0, "positionOffset": [1, 2],
        "group": 0, "categoryBitmask": -1, "collisionBitmask": -1, "contactTestBitmask": 3,
        "shapes": [{"kind": "CircleShape", "tag": 5, "density": 0.5, "restitution": 0.25, "friction": 1, "radius": 2},
                   {"kind": "BoxShape", "tag": 0, "density": 0, "restitution": 0, "friction": 0, "size": [3, 4]},
                   {"kind": "EdgeChainShape", "tag": 0, "density": 0, "restitution": 0, "friction": 0,
                    "points": [[0, 0], [1, 2]]}]}})");
    PhysicsBody* b = body("bob");
    EXPECT_NEAR(b->getMass(), mass, 1e-4);
    // The zeros parsed above hold the places of mass and moment. Assigning to existing members
    // keeps their position, which the text comparison needs, and number() gives the values the
    // dump's own form.
    expected["physicsBody"]["mass"] = kel::LayoutDump::number(b->getMass());
    expected["physicsBody"]["moment"] = kel::LayoutDump::number(b->getMoment());  // 5 plus the circle's
    EXPECT_EQ(toJson(bob["extra"]), toJson(expected));
    // Joints name their bodies by tag, and anchor coordinates absent from the layout are still
    // written, as 0.
    EXPECT_EQ(toJson(doc["joints"]), canonical(R"([{"kind": "JointLimit", "tag": 9, "bodyA": 1, "bodyB": 2,
        "anchorPointXA": 0, "anchorPointYA": 0, "anchorPointXB": 1, "anchorPointYB": 0, "min": 3, "max": 7}])"));

    // A body outside any world says so, and a plain scene has no world to show.
    root = run(R"(<Scene><Node><PhysicsBody/></Node></Scene>)");
    // The document used for the first layout is filled again, so the empty joints array also shows
    // that the earlier JointLimit does not linger.
    kel::LayoutDump::build(root, reader.get(), doc);
    EXPECT_FALSE(doc["root"]["extra"].HasMember("physicsWorld"));
    EXPECT_FALSE(doc["root"]["children"][0]["extra"]["physicsBody"]["inWorld"].GetBool());
    EXPECT_EQ(toJson(doc["joints"]), "[]");
}

TEST_F(PhysicsTest, DebugViewDrawsTheShapesWhereTheBodiesAre) {
    // This is a printf format: the debug mode is its one argument, so any other percent sign in
    // the layout would have to be doubled. The filled text must fit the 512 bytes below or the XML
    // is cut off.
    const char* layout = R"(<Scene physicsWorld="true" physicsDebug="%s">
        <LayerColor color="#000000" opacity="255"/>
        <Node positionX="480" positionY="400"><PhysicsBody><CircleShape radius="20" density="1"/></PhysicsBody></Node>
      </Scene>)";
    char text[512];
    std::snprintf(text, sizeof text, layout, "Shape");
    run(text);
    OffscreenTarget target(960, 640);
    target.render(scene);
    // The outline crosses the circle's right-hand point; pixel rows count down from the top.
    EXPECT_TRUE(redNear(target.canvas(), 500, 640 - 400));
    // One second of falling takes the centre down about 49 units, to roughly 351. The old outline
    // point at (500, 400) is then some 53 units from the centre, well outside the radius of 20.
    frames(60);
    target.render(scene);
    EXPECT_FALSE(redNear(target.canvas(), 500, 640 - 400));
    EXPECT_TRUE(
        redNear(target.canvas(), 500, 640 - int(std::lround(scene->getChildren()[1]->getPositionY()))));

    // A fresh run puts the body back at y 400, so an outline drawn despite "None" would show at
    // the very spot found red at first.
    std::snprintf(text, sizeof text, layout, "None");
    run(text);
    target.render(scene);
    EXPECT_FALSE(redNear(target.canvas(), 500, 640 - 400));
}

TEST_F(PhysicsTest, KelviewShowsABodyFallingThroughSimulatedTime) {
    int code = -1;
    rapidjson::Document before, after;
    before.Parse(runTool("dump '" + kPlayground + "' --at 0", &code).c_str());
    ASSERT_EQ(code, 0);
    // These stop the test instead of merely noting a failure, because indexing a document that is
    // not an object trips RapidJSON's own assertion.
    ASSERT_FALSE(before.HasParseError());
    after.Parse(runTool("dump '" + kPlayground + "' --at 1", &code).c_str());
    ASSERT_EQ(code, 0);
    ASSERT_FALSE(after.HasParseError());
    auto ballY = [](const rapidjson::Document& d) {
        for (const auto& c : d["root"]["children"].GetArray())
            if (std::string(c["name"].GetString()) == "ball") return c["y"].GetFloat();
        // A missing ball gives 0 in both dumps, and that difference of 0 fails the check below.
        return 0.f;
    };
    // Free fall for 1 s covers 98 / 2 = 49. Sixty steps of 1/60 s sum to about 48.2 or 49.8,
    // depending on whether position or speed is updated first; the tolerance of 98 / 60, about
    // 1.63, admits both.
    EXPECT_NEAR(ballY(before) - ballY(after), kGravity / 2, kGravity * kDt);
    EXPECT_EQ(after["joints"].Size(), 1u);
    EXPECT_STREQ(after["root"]["extra"]["physicsWorld"]["debug"].GetString(), "all");

    // The process id keeps test processes running at the same time from writing or removing each
    // other's picture.
    std::string png =
        std::string(KEL_TEST_BINARY_DIR) + "/physics-playground-" + std::to_string(getpid()) + ".png";
    runTool("render '" + kPlayground + "' '" + png + "' --at 1", &code);
    EXPECT_EQ(code, 0);
    // file_size throws when the file does not exist, so a render that wrote nothing fails here
    // too.
    EXPECT_GT(std::filesystem::file_size(png), 0u);
    std::filesystem::remove(png);
}

TEST_F(PhysicsTest, KelviewShowsChipsSettlingInTheirTray) {
    // Sprites with bodies fall into a static edge chain and come to rest on its floor.
    const std::string resources = std::string(KEL_SOURCE_DIR) + "/resources/";
    int code = -1;
    rapidjson::Document doc;
    doc.Parse(runTool("dump '" + std::string(KEL_TEST_FIXTURES) + "/physics/chips.kel' --at 5 --resources '" +
                          resources + "game_resources' --resources '" + resources + "main_resources'",
                      &code)
                  .c_str());
    ASSERT_EQ(code, 0);
    ASSERT_FALSE(doc.HasParseError());
    int chips = 0;
    for (const auto& c : doc["root"]["children"].GetArray()) {
        // rfind with position 0 matches only at the start of the name, which makes this a prefix
        // test; the other children are skipped.
        if (std::string(c["name"].GetString()).rfind("chip", 0) != 0) continue;
        ++chips;
        SCOPED_TRACE(c["name"].GetString());
        EXPECT_EQ(std::string(c["type"].GetString()), "Sprite");
        EXPECT_NEAR(c["y"].GetFloat(), 120 + 2 + 16, 1.5f);  // floor, half the border, the radius
        // A chip's centre stays at least its radius from each wall, with 1 unit of slack: between
        // 235 and 725.
        EXPECT_GT(c["x"].GetFloat(), 220 + 16 - 1);
        EXPECT_LT(c["x"].GetFloat(), 740 - 16 + 1);
    }
    // Without this count, a dump with no chips would pass, as the loop would have checked nothing.
    EXPECT_EQ(chips, 5);
}

TEST_F(PhysicsTest, KelviewWritesNumbersThatAreNotFiniteAsNull) {
    int code = -1;
    rapidjson::Document doc;
    doc.Parse(runTool("dump '" + std::string(KEL_TEST_FIXTURES) + "/hostile/infinite-dump.kel'", &code).c_str());
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(doc.HasParseError());
    // JSON has no spelling for infinity or NaN. The finite y beside them must remain a number.
    EXPECT_TRUE(doc["root"]["x"].IsNull());
    EXPECT_TRUE(doc["root"]["scaleX"].IsNull());
    EXPECT_EQ(doc["root"]["y"].GetFloat(), 0.f);
    // Output that cannot be written fails the command instead of leaving a cut-off document.
    if (std::filesystem::exists("/dev/full")) {
        // Every write to /dev/full fails for lack of space, though buffered output may show it
        // only when flushed. runTool cannot serve here, because it takes standard output through
        // its pipe.
        std::string command = std::string("'") + KELVIEW + "' dump '" + KEL_TEST_FIXTURES +
                              "/hostile/infinite-dump.kel' >/dev/full 2>/dev/null";
        int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    }
}

TEST_F(PhysicsTest, KelviewLintsLayoutsChipmunkWouldRefuse) {
    for (const char* name : {"negative-friction.kel", "mass-overflow.kel", "stiff-spring.kel"}) {
        int code = -1;
        runTool("lint '" + std::string(KEL_TEST_FIXTURES) + "/hostile/" + name + "'", &code);
        // Either code means lint ran to its end; a crash gives -1 or, through the shell, 128 plus
        // the signal number, such as 134 for an abort.
        EXPECT_TRUE(code == 0 || code == 1) << name << " ended with " << code;
        // Thirty simulated seconds make the physics really run on each layout, where lint's result
        // alone would not show that stepping it survives.
        runTool("dump '" + std::string(KEL_TEST_FIXTURES) + "/hostile/" + name + "' --at 30", &code);
        EXPECT_EQ(code, 0) << name;
    }
}
