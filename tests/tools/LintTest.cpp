// The layout lint: one fault per small layout, the whole resource pack, and the declarations it checks
// against.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Label.h"
#include "framework/KelComponent.h"
#include "framework/KelNodeNeeds.h"
#include "framework/debug/LayoutLint.h"
#include "framework/reader/KelAttributeTable.h"
#include "framework/reader/KelReader.h"

namespace {

const std::string kPack = KEL_RESOURCE_DIR;

// Gives each test a folder of its own for small layouts and collects the log lines. The director,
// the search paths and the log hook are global, so SetUp sets them anew for each test.
class LintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Director::getInstance()->reset();
        engine::Director::getInstance()->setView(new engine::View(engine::Size(960, 640)));
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_dir = std::string(KEL_TEST_BINARY_DIR) + "/lint_cases_" + std::to_string(getpid());
        std::filesystem::create_directories(m_dir + "/layout");
        // The test's folder makes "layout/NAME.kel" resolve to the files written by lint(), while
        // the pack's folders supply the real images and sheets that the cases refer to.
        engine::FileUtils::getInstance()->setSearchPaths(
            {m_dir, kPack + "/game_resources", kPack + "/main_resources"});
        // The hook captures this fixture, so the previous one is kept and must be put back before
        // the fixture is destroyed.
        m_previousHook = engine::setLogHook([this](const std::string& line) { logLines.push_back(line); });
        engine::setLogToStderr(false);
    }
    void TearDown() override {
        // Runs while the hook is still in place, so anything logged during the reset still goes to
        // logLines.
        engine::Director::getInstance()->reset();
        std::error_code ec;
        // With an error code remove_all reports a failure there instead of throwing, so a folder
        // that can't be removed doesn't fail the test.
        std::filesystem::remove_all(m_dir, ec);
        engine::setLogHook(m_previousHook);
        engine::setLogToStderr(true);
    }
    // Writes layout/NAME.kel and lints it.
    std::vector<kel::LintFinding> lint(const std::string& name, const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the linter reads it.
        std::ofstream(m_dir + "/layout/" + name + ".kel") << text;
        return kel::LayoutLint::lintFile("layout/" + name + ".kel");
    }
    // Joins the findings one per line for failure messages, so a wrong count also shows what was
    // found.
    static std::string all(const std::vector<kel::LintFinding>& findings) {
        std::string text;
        for (const auto& f : findings)
            text += kel::LayoutLint::format(f) + "\n";
        return text;
    }

    // Filled by the log hook from SetUp on; a test that counts lines has to clear it first.
    std::vector<std::string> logLines;
    std::string m_dir;

  private:
    engine::LogHook m_previousHook;
};

struct Case {
    const char* what;
    const char* body;  // the second line of the layout, inside a <Node>
    // Only a part of the expected message: the test searches for it within the finding's text.
    const char* message;
};

TEST_F(LintTest, EachFaultIsReportedOnceWithItsLine) {
    // Each body holds exactly one fault and is otherwise valid, because the loop below accepts
    // exactly one finding. A new case must refer to images and names that exist unless their
    // absence is the fault.
    const Case cases[] = {
        {"unknown element", "<Sprit name=\"a\"/>", "unknown element <Sprit>"},
        {"attribute the element does not read", "<Sprite src=\"images/table_bg.png\" colour=\"#FFFFFF\"/>",
         "<Sprite> does not read attribute \"colour\""},
        {"common attribute on a drawing primitive", "<DrawNode><DrawDot radius=\"2\" tag=\"3\"/></DrawNode>",
         "<DrawDot> does not read attribute \"tag\""},
        {"a word where a number goes", "<Node positionX=\"left\"/>", "positionX=\"left\" is not a number"},
        {"attribute a body does not read", "<Node><PhysicsBody dynamic=\"true\" mass=\"2\"/></Node>",
         "<PhysicsBody> does not read attribute \"mass\""},
        {"a word where a joint's number goes",
         "<Node><PhysicsBody tag=\"1\"/><JointRotarySpring tagA=\"1\" tagB=\"1\" "
         "stiffness=\"stiff\"/></Node>",
         "stiffness=\"stiff\" is not a number"},
        {"a fraction where a whole number goes", "<Node zorder=\"1.5\"/>",
         "zorder=\"1.5\" is not a whole number"},
        {"unknown position type", "<Node positionType=\"Middle\"/>", "positionType=\"Middle\" is not one of"},
        {"colour of the wrong length", "<Node color=\"#FFF\"/>", "is a colour of the wrong length"},
        {"colour that is no colour", "<Node color=\"red\"/>", "color=\"red\" is not a colour"},
        {"boolean of another spelling", "<Node visible=\"yes\"/>", "visible=\"yes\" is not true or false"},
        {"missing image", "<Sprite src=\"images/none.png\"/>", "can't find image images/none.png"},
        {"missing sheet", "<Sprite src=\"images/none.plist/a.png\"/>",
         "can't find sprite sheet images/none.plist"},
        {"missing frame", "<Sprite src=\"images/game.plist/none.png\"/>",
         "sprite sheet images/game.plist has no frame \"none.png\""},
        {"missing font", "<Label texture=\"fonts/none.ttf\" text=\"a\"/>", "can't find font fonts/none.ttf"},
        {"missing sound", "<EventHandler event=\"onTouch\" action=\"playEffect\" target=\"sound/none.mp3\"/>",
         "can't find sound sound/none.mp3"},
        {"missing included layout", "<IncludeNode src=\"layout/none.kel\"/>",
         "can't find layout layout/none.kel"},
        {"missing scene layout",
         "<EventHandler event=\"onTouch\" action=\"replaceScene\" target=\"layout/none.kel\"/>",
         "can't find layout layout/none.kel (replaceScene target)"},
        {"unregistered component", "<Component name=\"NoSuchController\"/>",
         "no class registers Component \"NoSuchController\""},
        {"unknown event", "<EventHandler event=\"onClick\" action=\"hide\"/>", "unknown event \"onClick\""},
        {"unknown verb", "<EventHandler event=\"onTouch\" action=\"vanish\"/>", "unknown verb \"vanish\""},
        {"unknown verb of an action element",
         "<EventHandler event=\"onTouch\"><Action name=\"vanish\" target=\"x\"/></EventHandler>",
         "unknown verb \"vanish\""},
        {"name a controller needs", "<Component name=\"MessageController\"/>",
         "MessageController needs label \"msg\", which the layout lacks"},
        {"name a controller needs, of another kind",
         "<Component name=\"MessageController\"/><Sprite name=\"msg\" src=\"images/table_bg.png\"/>",
         "MessageController needs label \"msg\", but the layout's \"msg\" is another kind"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string text = std::string("<Node name=\"root\">\n") + c.body + "\n</Node>\n";
        auto findings = lint("case" + std::to_string(n++), text);
        // Stops the test here, since the checks below read findings[0] and would go out of range
        // on an empty result.
        ASSERT_EQ(findings.size(), 1u) << c.what << ":\n" << all(findings);
        // A substring search lets a case give just the telling part, such as "is not one of",
        // without repeating the rest of the message.
        EXPECT_NE(findings[0].message.find(c.message), std::string::npos)
            << c.what << ": " << findings[0].message;
        EXPECT_EQ(findings[0].line, 2) << c.what;
    }
}

TEST_F(LintTest, AFaultInAnIncludedLayoutNamesThatFile) {
    // Called only to write the file that the outer layout includes; its own findings are dropped.
    lint("inner", "<Node>\n  <Node visible=\"maybe\"/>\n</Node>\n");
    auto findings = lint("outer", "<Node>\n  <IncludeNode src=\"layout/inner.kel\"/>\n</Node>\n");
    ASSERT_EQ(findings.size(), 1u) << all(findings);
    EXPECT_EQ(findings[0].file, "layout/inner.kel");
    EXPECT_EQ(findings[0].line, 2);
}

TEST_F(LintTest, CleanLayoutsAndTheirFreedomsReportNothing) {
    // List items, a system font name, frame names, and the ignored "type" of a component.
    auto findings =
        lint("clean",
             "<Node name=\"root\">\n"
             "  <Component name=\"MessageController\" type=\"controller\"/>\n"
             "  <Label name=\"msg\" fontName=\"Arial\" fontSize=\"20\" color=\"#80FF0000\"/>\n"
             "  <List name=\"titles\"><Item>a</Item><Item>b</Item></List>\n"
             "  <Sprite src=\"images/game.plist/dealer_girl.png\" positionType=\"Center\" tag=\"0x10\"/>\n"
             "  <Animation name=\"spin\" loop=\"-1\"><Channel type=\"Rotation\">"
             "<KeyFrame index=\"0\" rotation=\"90\"/></Channel></Animation>\n"
             "</Node>\n");
    // The layout gathers forms that must stay legal: a colour of eight digits, a hexadecimal tag,
    // a loop count of -1 and a font given by name instead of by file.
    EXPECT_TRUE(findings.empty()) << all(findings);
}

TEST_F(LintTest, NotALayoutIsReported) {
    // The Sprite element is never closed, so the text is not well-formed XML.
    auto findings = lint("broken", "<Node><Sprite></Node>");
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].line, 0);
    auto missing = kel::LayoutLint::lintFile("layout/never_written.kel");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_NE(missing[0].message.find("can't read layout"), std::string::npos);
}

TEST_F(LintTest, TheResourcePackIsClean) {
    // Replaces the fixture's paths so that the pack is checked against its own folders only,
    // without the test's folder.
    engine::FileUtils::getInstance()->setSearchPaths({kPack + "/game_resources", kPack + "/main_resources"});
    std::vector<kel::LintFinding> findings;
    auto layouts = kel::LayoutLint::layoutsUnder(kPack + "/main_resources");
    // Guards against a wrong folder: with no layouts found, the loop would check nothing and the
    // test would pass.
    ASSERT_GT(layouts.size(), 10u);
    for (const std::string& layout : layouts) {
        auto found = kel::LayoutLint::lintFile(layout);
        // Findings are gathered over all layouts before the check, so one run lists every fault in
        // the pack.
        findings.insert(findings.end(), found.begin(), found.end());
    }
    EXPECT_TRUE(findings.empty()) << all(findings);
}

// The attribute table speaks of exactly the elements the reader dispatches.
TEST_F(LintTest, TheAttributeTableCoversTheElementTable) {
    // Goes through the reader's own table, so an element added there without its attributes in the
    // other table fails here by name.
    for (const auto& entry : kel::KelReader::elementTable())
        EXPECT_NE(kel::KelAttributeTable::element(entry.first), nullptr) << entry.first;
    // Item is written inside a List, as in the layout above, but the table has no entry for it, so
    // the lookup gives null.
    EXPECT_EQ(kel::KelAttributeTable::element("Item"), nullptr);
    // Node-producing elements read the common attributes; drawing primitives do not.
    EXPECT_NE(kel::KelAttributeTable::attribute("Button", "positionType"), nullptr);
    EXPECT_EQ(kel::KelAttributeTable::attribute("DrawLine", "name"), nullptr);
}

TEST_F(LintTest, EveryDeclarationBelongsToARegisteredClass) {
    // An empty list of declarations would let the loop below pass without checking anything.
    ASSERT_FALSE(kel::KelNodeNeeds::all().empty());
    // The owner is a class name in plain text; looking it up among the registered components
    // catches one that is misspelled or was renamed.
    for (const kel::KelNodeNeeds* needs : kel::KelNodeNeeds::all())
        EXPECT_NE(kel::KelComponent::findClassInfo(needs->owner()), nullptr) << needs->owner();
}

TEST_F(LintTest, LookupsFindOnlyDeclaredNamesOfTheirKind) {
    // Declares "title" and "key" but not "other", which the layout below contains all the same;
    // the lookups must go by this list and not by the layout alone.
    const kel::KelNodeNeeds needs("TestOwner", "",
                                  {{"title", kel::NodeKind::Label},
                                   {"key", kel::NodeKind::Property},
                                   {"key", kel::NodeKind::Node}});  // one name, a property and a node
    engine::RefPtr<kel::KelReader> reader(kel::KelReader::create());
    // Holds a reference to the tree that was read for as long as the lookups below run.
    engine::RefPtr<engine::Ref> root(
        reader->readFromString(nullptr,
                               "<Node><Label name=\"title\" text=\"a\"/><Label name=\"other\" text=\"b\"/>"
                               "<Property key=\"key\" value=\"v\"/><Node name=\"key\"/></Node>"));
    ASSERT_TRUE(root);
    EXPECT_NE(needs.label(reader.get(), "title"), nullptr);
    EXPECT_NE(needs.node(reader.get(), "title"), nullptr);  // a node lookup of a declared label
    EXPECT_EQ(needs.property(reader.get(), "key"), "v");
    EXPECT_NE(needs.node(reader.get(), "key"), nullptr);  // the second declaration of the name
    // A search by name alone stops at the first declaration, here the property, while the typed
    // lookups above also reach the second one, the node.
    ASSERT_NE(needs.need("key"), nullptr);
    EXPECT_EQ(needs.need("key")->kind, kel::NodeKind::Property);  // the first one
    // Drops what was logged so far, so the count of two below covers just the next two lookups,
    // one line for each refused one.
    logLines.clear();
    // Present in the layout but not declared: nothing, and a log line that says so.
    EXPECT_EQ(needs.label(reader.get(), "other"), nullptr);
    EXPECT_EQ(needs.sprite(reader.get(), "title"), nullptr);  // declared as a label, asked as a sprite
    ASSERT_EQ(logLines.size(), 2u);
    EXPECT_NE(logLines[0].find("TestOwner looks up label \"other\", which it does not declare"),
              std::string::npos)
        << logLines[0];
    // Without a reader even a declared name gives null, and the call doesn't crash.
    EXPECT_EQ(needs.label(nullptr, "title"), nullptr);
}

}  // namespace
