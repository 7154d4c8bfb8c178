/*
 * Turns layout XML into node trees and checks the result: placement and size arithmetic,
 * attributes, lookup tables, inclusion of other layouts and the order of stage hooks. Arithmetic
 * and attribute tests mostly go through readUnder, which leaves the reader and the parent in the
 * fixture so that a test can query the tables or resize the parent afterwards. Tests of layout
 * files create a reader themselves and call read, holding the root in a RefPtr while they look at
 * the tree. The stage test differs in that its recording classes append to the shared list
 * g_events, which is compared after entering and again after leaving.
 */
#include <tinyxml2.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/ParallaxNode.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/KelController.h"
#include "framework/reader/CleanUpNode.h"
#include "framework/reader/KelReader.h"
#include "tests/framework/FrameworkTest.h"

namespace {

using engine::RefPtr;

class ReaderTest : public FrameworkTest {
  protected:
    // Reads layout text under a parent of the given size (no parent when both are negative).
    engine::Node* readUnder(const std::string& xml, float w, float h) {
        // A new reader for each call keeps names, tags and properties of one case out of the next.
        reader = kel::KelReader::create();
        // The width alone decides whether there is a parent; a negative height with a width of 0
        // or more would still create one.
        if (w >= 0) {
            parent = engine::Node::create();
            parent->setContentSize(engine::Size(w, h));
        } else {
            parent = nullptr;
        }
        // The cast gives null both when nothing was read and when the result is not a node, so
        // callers assert on the pointer before using it. The pointer is not owned by the caller.
        return dynamic_cast<engine::Node*>(reader->loadFromString(parent.get(), xml));
    }
    // Replaced by every readUnder call: nodes and table entries obtained from an earlier reading
    // must not be used after the next one.
    RefPtr<kel::KelReader> reader;
    // Holds the node read beneath it and is the size that percentages and edges are measured from;
    // null for a layout read without a parent.
    RefPtr<engine::Node> parent;
};

struct PositionCase {
    const char* attributes;
    // A negative size stands for reading without a parent.
    float parentW, parentH;
    float x, y;
};

TEST_F(ReaderTest, PositionsFollowTypeAndUnit) {
    // Right and Top measure inwards from the far edge: 960 - 100 = 860 and 640 - 100 = 540. Center
    // starts at the whole half, so height 641 gives 320 + 100 = 420. Percent is taken of the
    // parent before the type applies: 480 - 0.25 * 960 = 240, and for RightCenter 961 - 480.5 =
    // 480.5 and 320 + 160.25 = 480.25. An axis without an attribute stays 0 whatever the type.
    // Units are case-sensitive, "Left" alone leaves the raw value, VisibleOrigin ignores Percent,
    // and without a parent 960 x 640 is used.
    const PositionCase cases[] = {
        {R"(positionX="0" positionType="Center")", 960, 640, 480, 0},
        {R"(positionX="100" positionType="RightTop")", 960, 640, 860, 0},
        {R"(positionX="0" positionType="LeftTop")", 960, 640, 0, 0},
        {R"(positionX="-0.25" positionUnit="Percent" positionType="Center")", 960, 640, 240, 0},
        {R"(positionY="100" positionType="LeftTop")", 960, 640, 0, 540},
        {R"(positionY="100" positionType="CenterBottom")", 960, 640, 0, 100},
        {R"(positionY="100" positionType="Center")", 960, 641, 0, 420},
        {R"(positionX="0.5" positionUnit="Percent")", 960, 640, 480, 0},
        {R"(positionX="0.5" positionUnit="percent")", 960, 640, 0.5f, 0},
        {R"(positionX="0.5" positionY="0.5" positionUnit="Percent" positionType="Left")", 960, 640, 0.5f,
         0.5f},
        {R"(positionX="0.5" positionY="0.25" positionUnit="Percent" positionType="RightCenter")", 961, 641,
         480.5f, 480.25f},
        {R"(positionX="10" positionY="20" positionType="LeftCenter")", 960, 640, 10, 340},
        {R"(positionX="10" positionY="20" positionType="RightBottom")", 960, 640, 950, 20},
        {R"(positionX="10" positionY="20" positionType="CenterTop")", 960, 640, 490, 620},
        {R"(positionX="10" positionY="20" positionType="LeftBottom")", 960, 640, 10, 20},
        {R"(positionX="10" positionY="20" positionType="VisibleOrigin" positionUnit="Percent")", 960, 640, 10,
         20},
        {R"(positionX="10.5" positionY="-3")", 960, 640, 10.5f, -3},
        {R"(positionX="0.5" positionY="0.5" positionUnit="Percent")", -1, -1, 480, 320},
    };
    for (const auto& c : cases) {
        engine::Node* n = readUnder(std::string("<Node ") + c.attributes + "/>", c.parentW, c.parentH);
        // Stops the test at a null node, which the next two checks would dereference; the
        // attributes name the failing case.
        ASSERT_NE(n, nullptr) << c.attributes;
        EXPECT_FLOAT_EQ(n->getPositionX(), c.x) << c.attributes;
        EXPECT_FLOAT_EQ(n->getPositionY(), c.y) << c.attributes;
    }
}

TEST_F(ReaderTest, VisibleOriginAddsTheEngineOrigin) {
    auto* view = engine::Director::getInstance()->getView();
    view->setFrameSize(engine::Size(960, 560));
    // NO_BORDER takes the larger of the scales 960 / 960 = 1 and 560 / 640 = 0.875. At scale 1
    // only 560 of the 640 design points are visible in height, so the visible area starts at (640
    // - 560) / 2 = 40.
    view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::NO_BORDER);
    engine::Node* n =
        readUnder(R"(<Node positionX="5" positionY="6" positionType="VisibleOrigin"/>)", 100, 100);
    // Nothing is cut off in width, so the origin adds 0 here.
    EXPECT_FLOAT_EQ(n->getPositionX(), 5);
    // 6 + 40 = 46; the parent's size of 100 x 100 plays no part.
    EXPECT_FLOAT_EQ(n->getPositionY(), 46);
}

struct SizeCase {
    const char* attributes;
    float parentW, parentH;
    float w, h;
};

TEST_F(ReaderTest, SizesAreWholePoints) {
    // Fractions are cut off, not rounded: 0.5 * 961 = 480.5 gives 480, 0.25 * 641 = 160.25 gives
    // 160 and 100.7 gives 100. VisiblePercent measures from the 960 x 640 view although the parent
    // is 100 x 100, an unknown size type counts as points, and Percent without a parent falls back
    // to the view. A height of -5 leaves the height at 0.
    const SizeCase cases[] = {
        {R"(width="0.5" sizeType="Percent")", 961, 640, 480, 0},
        {R"(width="100.7")", 961, 640, 100, 0},
        {R"(width="100.7" height="-5")", 961, 640, 100, 0},
        {R"(width="0" height="0.25" sizeType="Percent")", 961, 641, 0, 160},
        {R"(width="0.5" height="0.5" sizeType="VisiblePercent")", 100, 100, 480, 320},
        {R"(width="30.9" sizeType="Other")", 100, 100, 30, 0},
        {R"(width="1" height="1" sizeType="Percent")", -1, -1, 960, 640},
    };
    for (const auto& c : cases) {
        engine::Node* n = readUnder(std::string("<Node ") + c.attributes + "/>", c.parentW, c.parentH);
        ASSERT_NE(n, nullptr) << c.attributes;
        EXPECT_EQ(n->getContentSize(), engine::Size(c.w, c.h)) << c.attributes;
    }
    // A width of 0 or less keeps the width set before it.
    engine::Node* n = readUnder(R"(<Node width="50" height="20"><Node/></Node>)", 10, 10);
    // The inner node has no size attributes and does not disturb the outer one.
    EXPECT_EQ(n->getContentSize(), engine::Size(50, 20));
    n = readUnder(R"(<Node width="50" width2="1"/>)", 10, 10);
    // The unknown attribute width2 is passed over, and the height, never given, remains 0.
    EXPECT_EQ(n->getContentSize(), engine::Size(50, 0));
}

// A placement worked out again for a new parent size lands where reading under that size puts it, for
// every kind of position type, unit and size type.
TEST_F(ReaderTest, RelayoutPlacesAsAReadUnderTheNewSize) {
    const char* const cases[] = {
        R"(positionX="10" positionY="20" positionType="Center")",
        R"(positionX="10" positionY="20" positionType="RightTop")",
        R"(positionX="10" positionY="20" positionType="LeftCenter")",
        R"(positionX="10" positionY="20" positionType="CenterBottom")",
        R"(positionX="10" positionY="20" positionType="RightCenter")",
        R"(positionX="10" positionY="20" positionType="VisibleOrigin")",
        R"(positionX="10" positionY="20" positionType="Middle")",
        R"(positionX="0.25" positionY="0.75" positionUnit="Percent")",
        R"(positionX="0.25" positionY="0.75" positionUnit="Percent" positionType="RightBottom")",
        R"(positionX="0.25" positionY="0.75" positionUnit="percent" positionType="CenterTop")",
        R"(positionX="0.25" positionY="0.75" positionUnit="Point")",
        R"(width="0.5" height="0.25" sizeType="Percent")",
        R"(width="0.5" height="0.25" sizeType="VisiblePercent")",
        R"(width="30.5" height="40" sizeType="Other")",
    };
    for (const char* attributes : cases) {
        const std::string xml = std::string("<Node ") + attributes + "/>";
        // The reference: what a plain reading under 500 x 300 gives.
        engine::Node* fresh = readUnder(xml, 500, 300);
        ASSERT_NE(fresh, nullptr) << attributes;
        // Position and size are copied out here because the next readUnder replaces the reader and
        // the parent that this node belongs to.
        const engine::Vec2 position = fresh->getPosition();
        const engine::Size size = fresh->getContentSize();
        // The first reading uses an odd size, so a result scaled from the old placement instead of
        // worked out from the attributes would show. With Center and 10, 20 the node first sits at
        // 480 + 10 = 490 and 320 + 20 = 340.
        engine::Node* moved = readUnder(xml, 961, 641);
        parent->setContentSize(engine::Size(500, 300));
        // The parent must already have its new size at this call. The Center case then moves to
        // 250 + 10 = 260 and 150 + 20 = 170, and a width of 0.5 Percent goes from 480 to 250.
        reader->relayout();
        EXPECT_FLOAT_EQ(moved->getPositionX(), position.x) << attributes;
        EXPECT_FLOAT_EQ(moved->getPositionY(), position.y) << attributes;
        EXPECT_EQ(moved->getContentSize(), size) << attributes;
    }
}

TEST_F(ReaderTest, CommonAttributesApplyInOrder) {
    engine::Node* n = readUnder(
        R"(<Node visible="false" zorder="4" scaleX="2" scaleY="0.5" rotation="30" opacity="300"
                 anchorPointX="0.5" anchorPointY="1" tag="12" name="n" unknown="x"/>)",
        10, 10);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->getLocalZOrder(), 4);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2);
    EXPECT_FLOAT_EQ(n->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(n->getRotation(), 30);
    // Opacity is kept in eight bits, so 300 wraps round to 300 - 256 = 44 instead of stopping at
    // 255.
    EXPECT_EQ(n->getOpacity(), 44);
    EXPECT_EQ(n->getAnchorPoint(), engine::Vec2(0.5f, 1));
    EXPECT_EQ(n->getTag(), 12);
    EXPECT_EQ(n->getName(), "n");
    // One node is entered in both tables, by its tag and by its name.
    EXPECT_EQ(reader->getRefByTag(12), n);
    EXPECT_EQ(reader->getNode("n"), n);
    // The node was attached to the parent during the reading, and nothing else was put beside it.
    EXPECT_EQ(parent->getChildren().size(), 1u);

    // An attribute that does not read as a number counts as 0.
    n = readUnder(R"(<Node scaleX="abc" zorder="x" visible="maybe"/>)", 10, 10);
    EXPECT_EQ(n->getScaleX(), 0);
    EXPECT_EQ(n->getLocalZOrder(), 0);
    // An unrecognised truth value counts as false, so it hides the node instead of leaving it as
    // it was.
    EXPECT_FALSE(n->isVisible());
}

struct ColorCase {
    const char* text;
    engine::Color3B color;
    // The opacity expected after the colour has been applied, not a value written into the layout.
    uint8_t opacity;
};

TEST_F(ReaderTest, ColoursAndOpacity) {
    // Eight digits carry the opacity in the first pair: 80 in hexadecimal is 128 and replaces the
    // 200 written before it. Six digits leave the 200 alone, and 0A0B0C gives 10, 11, 12. Digits
    // may be in either case and the leading character need not be "#", but it must be there:
    // "FF0000" without one is no colour and leaves the node white, as does "red".
    const ColorCase cases[] = {
        {"#80FF0000", engine::Color3B(255, 0, 0), 128},  {"#00ff80", engine::Color3B(0, 255, 128), 200},
        {"x0A0B0C", engine::Color3B(10, 11, 12), 200},   {"red", engine::Color3B(255, 255, 255), 200},
        {"FF0000", engine::Color3B(255, 255, 255), 200},
    };
    for (const auto& c : cases) {
        engine::Node* n = readUnder(std::string(R"(<Node opacity="200" color=")") + c.text + "\"/>", 10, 10);
        EXPECT_EQ(n->getColor(), c.color) << c.text;
        EXPECT_EQ(n->getOpacity(), c.opacity) << c.text;
    }
}

TEST_F(ReaderTest, TablesAndGetters) {
    reader = kel::KelReader::create();
    RefPtr<engine::Ref> root = reader->read(nullptr, "layout/tables.kel");
    auto* node = dynamic_cast<engine::Node*>(root.get());
    ASSERT_NE(node, nullptr);

    EXPECT_EQ(reader->getProperty("fitMode"), "1");
    // A property that was not written reads as empty text, and below as false and as an empty
    // list, so callers need no check for its presence.
    EXPECT_EQ(reader->getProperty("none"), "");
    EXPECT_TRUE(reader->getPropertyBoolean("flagYes"));
    EXPECT_TRUE(reader->getPropertyBoolean("flagTrue"));
    EXPECT_FALSE(reader->getPropertyBoolean("flagCap"));
    EXPECT_FALSE(reader->getPropertyBoolean("flagOne"));
    EXPECT_FALSE(reader->getPropertyBoolean("none"));
    EXPECT_EQ(reader->getList("titlesData"), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(reader->getList("none").empty());

    // The later of two equal names wins; the tag table keeps both tags.
    engine::Node* dup = reader->getNode("dup");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->getLocalZOrder(), 5);
    EXPECT_EQ(reader->getRefByTag(7) != nullptr, true);
    EXPECT_EQ(reader->getRefByTag(8), dup);

    // A name never written gives null, also the second time; asking adds no entry.
    EXPECT_EQ(reader->getNode("never"), nullptr);
    EXPECT_EQ(reader->m_names.count("never"), 0u);
    EXPECT_EQ(reader->getNode("never"), nullptr);
    EXPECT_EQ(reader->getRef(""), nullptr);

    // An unknown element produces nothing: its children attach to its parent.
    engine::Node* under = reader->getNode("underUnknown");
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->getParent(), node);
    EXPECT_EQ(reader->getNode("ignored"), nullptr);

    // The clean-up node was added after every child of the layout and holds the reader.
    kel::CleanUpNode* cleanUp = nullptr;
    // The highest arrival number among the other children. The clean-up node has to exceed it to
    // have been added last.
    unsigned lastArrival = 0;
    for (engine::Node* c : node->getChildren()) {
        if (auto* cu = dynamic_cast<kel::CleanUpNode*>(c))
            cleanUp = cu;
        else
            lastArrival = std::max(lastArrival, c->getOrderOfArrival());
    }
    ASSERT_NE(cleanUp, nullptr);
    EXPECT_GT(cleanUp->getOrderOfArrival(), lastArrival);
    EXPECT_FALSE(cleanUp->isVisible());
    // The tie from the tree back to its reader: through this node the tree keeps the reader alive.
    EXPECT_EQ(cleanUp->getReader(), reader.get());
    EXPECT_STREQ(cleanUp->getTypeName(), "CleanUpNode");
}

TEST_F(ReaderTest, MissingAndMalformedFiles) {
    reader = kel::KelReader::create();
    EXPECT_EQ(reader->read(nullptr, "layout/missing.kel"), nullptr);
    EXPECT_EQ(reader->readFromString(nullptr, ""), nullptr);
    EXPECT_EQ(reader->readFromString(nullptr, "<!-- only a comment -->"), nullptr);
    // Text that breaks off gives nothing at all, not the part of the tree before the break.
    EXPECT_EQ(reader->readFromString(nullptr, "<Node name=\"a\"><Node"), nullptr);
    // These failures are silent; the null result is their only sign.
    EXPECT_TRUE(logLines.empty());
}

// The reader keeps the texts of layout files it read: a file written through FileUtils, a change of search
// paths or a purge (a watcher saw an edit) reads the disk again, and a file missing at first is read once
// it appears.
TEST_F(ReaderTest, LayoutFilesAreReadAgainOnceTheyMayHaveChanged) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const std::string dir =
        std::string(KEL_TEST_BINARY_DIR) + "/reader_texts-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(dir);
    auto* files = engine::FileUtils::getInstance();
    files->setSearchPaths({dir});
    // Every call uses a new reader, so a text that is still the old one below was kept outside any
    // single reader.
    auto nameRead = [&]() -> std::string {
        reader = kel::KelReader::create();
        RefPtr<engine::Ref> root = reader->read(nullptr, "text.kel");
        auto* node = dynamic_cast<engine::Node*>(root.get());
        return node ? node->getName() : "<nothing>";
    };
    // Writes past FileUtils, which therefore learns nothing of the change.
    auto writeOutside = [&](const char* name) {
        // The stream is a temporary: it closes at the end of this statement, so the whole text is
        // on disk before the next reading.
        std::ofstream(dir + "text.kel") << "<Node name=\"" << name << "\"/>";
    };
    // The file does not exist yet. This failed reading must not be remembered, or the file written
    // next would stay unseen.
    EXPECT_EQ(nameRead(), "<nothing>");
    ASSERT_TRUE(files->writeStringToFile("<Node name=\"first\"/>", dir + "text.kel"));
    EXPECT_EQ(nameRead(), "first");
    writeOutside("second");
    EXPECT_EQ(nameRead(), "first");  // kept
    files->purgeCachedEntries();
    EXPECT_EQ(nameRead(), "second");
    writeOutside("third");
    // Setting the same list again is enough; the paths need not differ for the kept text to be
    // dropped.
    files->setSearchPaths({dir});
    EXPECT_EQ(nameRead(), "third");
    std::filesystem::remove_all(dir);
}

TEST_F(ReaderTest, SelfInclusionStopsWithAMessage) {
    reader = kel::KelReader::create();
    RefPtr<engine::Ref> root = reader->read(nullptr, "layout/self_include.kel");
    // Reaching the limit drops only the deeper inclusion; the tree read up to there is still
    // returned.
    EXPECT_NE(root, nullptr);
    EXPECT_TRUE(logged("KelReader: layouts nested deeper than 32, inclusion skipped"));
}

TEST_F(ReaderTest, Inclusion) {
    reader = kel::KelReader::create();
    RefPtr<engine::Ref> rootRef = reader->read(nullptr, "layout/includes.kel");
    auto* root = dynamic_cast<engine::Node*>(rootRef.get());
    ASSERT_NE(root, nullptr);

    // Include: the piece lands in this reader's tables, sized against the including parent.
    engine::Node* piece = nullptr;
    // Searched among the children because the name table no longer leads here: the later include
    // under "holder" took over the name "pieceRoot".
    for (engine::Node* c : root->getChildren())
        if (c->getName() == "pieceRoot") piece = c;
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->getContentSize(), engine::Size(400, 300));
    EXPECT_NE(reader->getNode("pieceChild"), nullptr);
    EXPECT_EQ(reader->getProperty("pieceKey"), "pieceValue");

    // IncludeNode: a node of the parent's size holding the piece (its own width is replaced).
    engine::Node* holder = reader->getNode("holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getContentSize(), engine::Size(800, 600));
    // An assertion, since the following lines index the first child.
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    EXPECT_EQ(holder->getChildren()[0]->getContentSize(), engine::Size(400, 300));
    // A later include of the same piece replaced the names.
    EXPECT_EQ(reader->getNode("pieceRoot"), holder->getChildren()[0]);

    // KelReader: a nested reader whose names stay its own; the root is recorded by tag and name here.
    ASSERT_EQ(reader->m_readers.size(), 1u);  // a KelReader element without src creates no reader
    EXPECT_EQ(reader->getNode("nestedInside"), nullptr);
    EXPECT_EQ(reader->getNode("deepInside"), nullptr);
    engine::Node* nested = reader->getNode("nestedRoot");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(reader->getRefByTag(9), nested);
    EXPECT_EQ(nested->getParent(), root);
    EXPECT_FLOAT_EQ(nested->getPositionX(), 10);
    // The name missing from the outer table is found in the nested reader, which shows that it was
    // read and not lost.
    EXPECT_NE(reader->m_readers[0]->getNode("deepInside"), nullptr);
    // Controllers are divided the same way: a controller named in the nested layout is listed by
    // the nested reader alone.
    EXPECT_EQ(reader->m_components.count("ProbeController"), 0u);
    EXPECT_EQ(reader->m_readers[0]->m_components.count("ProbeController"), 1u);
    // The nested reader ends its own tree with a clean-up node, just as the outer one does.
    EXPECT_NE(dynamic_cast<kel::CleanUpNode*>(nested->getChildren().back()), nullptr);

    // A missing file still gives IncludeNode its empty node.
    engine::Node* empty = reader->getNode("emptyHolder");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

TEST_F(ReaderTest, IncludeNodeAtTheRootReadsNothing) {
    reader = kel::KelReader::create();
    auto* n = dynamic_cast<engine::Node*>(
        reader->loadFromString(nullptr, R"(<IncludeNode src="layout/piece.kel"/>)"));
    // Without a parent the element still produces its node; only the content of src is left out.
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getChildrenCount(), 0u);
    EXPECT_EQ(reader->getNode("pieceRoot"), nullptr);
}

TEST_F(ReaderTest, SceneRootIsNeverAttached) {
    engine::Node* n = readUnder(R"(<Scene name="s"><Layer name="l" touchEnabled="true"/></Scene>)", 10, 10);
    auto* scene = dynamic_cast<engine::Scene*>(n);
    ASSERT_NE(scene, nullptr);
    // The scene is returned without being added to the parent it was read under, while its own
    // children attach to it as usual.
    EXPECT_EQ(scene->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    auto* layer = dynamic_cast<engine::Layer*>(reader->getNode("l"));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getParent(), scene);
    EXPECT_TRUE(layer->isTouchEnabled());
}

TEST_F(ReaderTest, SceneSetsTheDesignResolution) {
    engine::Node* n = readUnder(
        R"(<Scene resolutionPolicyEnable="true" designWidth="1334" designHeight="750" resolutionPolicy="SHOW_ALL"/>)",
        -1, -1);
    ASSERT_NE(n, nullptr);
    // The window size reported by the director is the design size, so the scene's attributes have
    // changed a setting that outlasts the reading.
    EXPECT_EQ(engine::Director::getInstance()->getWinSize(), engine::Size(1334, 750));
    // The scene takes the new design size, not the one in force before the reading.
    EXPECT_EQ(n->getContentSize(), engine::Size(1334, 750));
}

TEST_F(ReaderTest, ComponentsListTheirNodes) {
    reader = kel::KelReader::create();
    RefPtr<engine::Ref> root = reader->read(nullptr, "layout/controllers.kel");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(reader->m_components.size(), 2u);
    const auto& probe = reader->m_components["ProbeController"];
    // Both entries must exist before they are indexed. The nodes stand in reading order, the root
    // before its descendant "a".
    ASSERT_EQ(probe.size(), 2u);
    EXPECT_EQ(probe[0], root.get());
    EXPECT_EQ(probe[1], reader->getNode("a"));
}

TEST_F(ReaderTest, ParallaxChildrenStackInReadingOrder) {
    reader = kel::KelReader::create();
    RefPtr<engine::ParallaxNode> parallax = engine::ParallaxNode::create();
    parallax->addChild(engine::Node::create(), 1, engine::Vec2(1, 1), engine::Vec2::ZERO);
    parallax->addChild(engine::Node::create(), 2, engine::Vec2(1, 1), engine::Vec2::ZERO);
    // The parent already holds two children with orders 1 and 2, so the new node comes third and
    // its own zorder of 9 is not used.
    auto* n = dynamic_cast<engine::Node*>(reader->loadFromString(
        parallax.get(), R"(<Node zorder="9" xRatio="0.5" positionX="10" positionY="20"/>)"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->getParent(), parallax.get());
    EXPECT_EQ(n->getLocalZOrder(), 3);
    engine::Vec2 ratio, offset;
    ASSERT_TRUE(parallax->getParallaxInfo(n, ratio, offset));
    // A ratio that is not given is 0, not 1: yRatio is absent here.
    EXPECT_EQ(ratio, engine::Vec2(0.5f, 0));
    // Under a parallax parent the position attributes become the child's offset.
    EXPECT_EQ(offset, engine::Vec2(10, 20));
}

TEST_F(ReaderTest, SpriteUnderProgressTimerBecomesItsSprite) {
    reader = kel::KelReader::create();
    RefPtr<engine::ProgressTimer> timer = engine::ProgressTimer::create();
    // The document owns the element passed to addChildNode below and has to live as long as that
    // pointer is used.
    tinyxml2::XMLDocument doc;
    doc.Parse("<Sprite/>");
    RefPtr<engine::Sprite> sprite = engine::Sprite::create();
    reader->addChildNode(timer.get(), sprite.get(), doc.FirstChildElement());
    EXPECT_EQ(timer->getSprite(), sprite.get());
    // The sprite is held as the timer's picture and does not count as a child.
    EXPECT_EQ(timer->getChildrenCount(), 0u);
    // Other children of a timer are plain children.
    RefPtr<engine::Node> plain = engine::Node::create();
    // The same Sprite element goes with a plain node here, and the node becomes a child: what
    // decides is the object's type, not the element's name.
    reader->addChildNode(timer.get(), plain.get(), doc.FirstChildElement());
    EXPECT_EQ(plain->getParent(), timer.get());
}

// Records the order of a layout's stage hooks.
std::vector<std::string> g_events;

// A controller that records when it enters and leaves the stage. It calls the base class first, so
// an entry in g_events means that the base class has finished its part.
class OrderProbe : public kel::KelController {
    KEL_DECLARE_CLASS(OrderProbe)
  public:
    void enterStage() override {
        kel::KelController::enterStage();
        g_events.push_back("enterStage");
    }
    void leaveStage() override {
        kel::KelController::leaveStage();
        g_events.push_back("leaveStage");
    }
};
// Makes the class available by name to KelComponent::createObject, which the test below relies on.
KEL_REGISTER_CLASS(OrderProbe)

class RecordingHandler : public kel::KelEventHandler {
  public:
    explicit RecordingHandler(const std::string& event, const std::string& label) : m_label(label) {
        // The event name selects the moment at which the reader runs this handler; the label only
        // tells handlers of one event apart.
        setEventName(event);
    }
    // Replaces the running of actions with one entry in the list, so the order of the calls can be
    // compared directly.
    void handleActions() override { g_events.push_back(m_label); }

  private:
    std::string m_label;
};

// "onEnter" once the controllers and the tree have entered; "onExit" before the controllers and the tree
// leave.
TEST_F(ReaderTest, LayoutHandlersRunAfterEnteringAndBeforeLeaving) {
    // The list is global and may hold entries from an earlier use.
    g_events.clear();
    reader = kel::KelReader::create();
    // Reading without a parent keeps the tree off the stage, which leaves time to add the handlers
    // and the controller before anything enters. The RefPtr also keeps the root alive after it is
    // removed from the scene.
    RefPtr<engine::Ref> rootRef =
        reader->readFromString(nullptr, R"(<Node name="root"><Node name="child"/></Node>)");
    auto* root = dynamic_cast<engine::Node*>(rootRef.get());
    ASSERT_NE(root, nullptr);
    auto add = [&](const char* event, const char* label) {
        // Handlers are put straight into the reader's list; their order there is the order in
        // which those of the same event run.
        reader->m_eventHandlers.push_back(
            engine::adopt<kel::KelEventHandler>(new RecordingHandler(event, label)));
    };
    add("onEnter", "enter1");
    add("onExit", "exit1");
    add("onEnter", "enter2");
    // Belongs to neither moment, so its label must appear in neither list.
    add("onTouch", "touch");
    engine::RefPtr<kel::KelComponent> controller =
        engine::adopt(kel::KelComponent::createObject("OrderProbe"));
    // The controller is added after the handlers and is still expected first, so the order comes
    // from the stage logic and not from the order of adding.
    root->addComponent(controller.get());

    RefPtr<engine::Scene> scene = engine::Scene::create();
    // The scene is entered by hand, without the director. It must be on the stage before addChild,
    // since the root then enters during that call.
    scene->onEnter();
    scene->addChild(root);
    EXPECT_EQ(g_events, (std::vector<std::string>{"enterStage", "enter1", "enter2"}));
    g_events.clear();
    root->removeFromParent();
    // Leaving mirrors entering: the handler runs while the controller is still on the stage, and
    // leaveStage follows.
    EXPECT_EQ(g_events, (std::vector<std::string>{"exit1", "leaveStage"}));
    // Balances the onEnter made by hand above.
    scene->onExit();
}

}  // namespace
