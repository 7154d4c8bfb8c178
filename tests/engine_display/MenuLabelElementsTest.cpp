// The "Menu" and "Label" layout elements on a running stage: the menu's touch switch, labels whose font
// cannot be read, and character maps that start at a character of several bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DisplayTestEnv.h"
#include "engine/assets/FontCache.h"
#include "engine/core/Director.h"
#include "engine/event/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "framework/reader/KelReader.h"

using namespace engine;

namespace {

// Loads layout XML under a running scene. The reader is kept as a member because the tests look
// nodes up by name after loading; each load replaces it, so names from an earlier load must be
// fetched before the next.
class ElementsTest : public display_test::DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        m_scene = Scene::create();
        Director::getInstance()->runWithScene(m_scene);
        Director::getInstance()->mainLoop(1.0f / 60);
    }
    Node* load(const std::string& xml) {
        m_reader = kel::KelReader::create();
        // A cast of null gives null, so a failed load and a root that is not a Node both reach the
        // test as nullptr.
        auto* root = dynamic_cast<Node*>(m_reader->loadFromString(m_scene, xml));
        return root;
    }
    void tapAt(float x, float y) {
        auto* d = Director::getInstance()->getEventDispatcher();
        // Both events carry touch id 0 and the same point, so they form one complete tap.
        d->dispatchTouch(EventTouch::EventCode::BEGAN, 0, Vec2(x, y));
        d->dispatchTouch(EventTouch::EventCode::ENDED, 0, Vec2(x, y));
    }
    Scene* m_scene = nullptr;
    RefPtr<kel::KelReader> m_reader;
};

}  // namespace

TEST_F(ElementsTest, AMenuWithTouchSwitchedOffTakesNoTouches) {
    ASSERT_NE(load(R"(<Node width="1" height="1" sizeType="Percent">
        <Menu name="plain"><MenuItemImage name="a" normalTexture="big.png" positionX="100" positionY="100"/></Menu>
        <Menu name="on" touchEnabled="true">
            <MenuItemImage name="b" normalTexture="big.png" positionX="300" positionY="100"/></Menu>
        <Menu name="off" touchEnabled="false">
            <MenuItemImage name="c" normalTexture="big.png" positionX="500" positionY="100"/></Menu>
    </Node>)"),
              nullptr);
    std::vector<std::string> activated;
    // The callbacks take the name by value, since the loop variable changes, and the list by
    // reference, since they run later, during the taps.
    for (const char* name : {"a", "b", "c"}) {
        auto* item = dynamic_cast<MenuItem*>(m_reader->getRef(name));
        ASSERT_NE(item, nullptr) << name;
        item->setCallback([&activated, name](Ref*) { activated.push_back(name); });
    }
    // What lies behind the menus sees the touches they do not claim.
    int behind = 0;
    auto* back = EventListenerTouchOneByOne::create();
    back->onTouchBegan = [&](Touch*, Event*) {
        ++behind;
        // Returning false leaves the touch unclaimed: this listener counts touches and takes no
        // part in them.
        return false;
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(back, 1);

    tapAt(100, 100);
    tapAt(300, 100);
    tapAt(500, 100);
    EXPECT_EQ(activated, (std::vector<std::string>{"a", "b"}));
    // The taps at 100 and 300 are claimed by their menus; the one at 500 passes the switched-off
    // menu and is the one counted.
    EXPECT_EQ(behind, 1);
    EXPECT_FALSE(dynamic_cast<Menu*>(m_reader->getRef("off"))->isTouchEnabled());

    // Switched on again from code, the menu answers.
    dynamic_cast<Menu*>(m_reader->getRef("off"))->setTouchEnabled(true);
    tapAt(500, 100);
    EXPECT_EQ(activated.back(), "c");
    // The listener holds a reference to a local counter, so it must be gone before the test
    // returns.
    Director::getInstance()->getEventDispatcher()->removeEventListener(back);
}

TEST_F(ElementsTest, ALabelWhoseFontCannotBeReadIsNotMade) {
    namespace fs = std::filesystem;
    // The scratch directory is searched first, so the bare name title.ttf finds this copy.
    // Overwriting keeps a file left by an earlier run from making the copy throw.
    fs::copy_file(FontCache::getInstance()->defaultFontPath(), dir() + "title.ttf",
                  fs::copy_options::overwrite_existing);
    {
        // The inner scope closes the stream, so the bytes are written before the layout is loaded.
        std::ofstream broken(dir() + "broken.ttf");
        broken << "not a font";
    }
    // Two ways to fail are covered: a path with no file, and a file that exists but does not hold
    // a font.
    Node* root = load(R"(<Node>
        <Label name="title" texture="title.ttf" text="牌局" fontSize="20"/>
        <Label name="missing" texture="fonts/missing.ttf" text="x" fontSize="20">
            <Node name="inside"/>
        </Label>
        <Label name="broken" texture="broken.ttf" text="x" fontSize="20"/>
    </Node>)");
    ASSERT_NE(root, nullptr);
    auto* title = dynamic_cast<Label*>(m_reader->getRef("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getLabelType(), Label::Type::TTF);
    EXPECT_GT(title->getContentSize().width, 0);
    EXPECT_EQ(m_reader->getRef("missing"), nullptr);
    EXPECT_EQ(m_reader->getRef("broken"), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1u);  // the title only: a child of a missing label has no parent
    // The element refuses the font with its own message. Label::createWithTTF, when called
    // directly, logs "can't load font" and falls back to another font, so the absence of that text
    // shows the fallback was not reached.
    EXPECT_TRUE(logged("Label: can't read font fonts/missing.ttf"));
    EXPECT_FALSE(logged("can't load font fonts/missing.ttf"));  // no stand-in font was looked for
}

TEST_F(ElementsTest, FirstCharTakesTheFirstUtf8Character) {
    // The expected start is a code point, not a byte. The euro sign is E2 82 AC in UTF-8, which
    // decodes to 0x20AC. "48" must give '4': read as a number it would be the code of '0'.
    struct Case {
        const char* firstChar;
        int start;
    } cases[] = {
        {"0", '0'},
        {"48", '4'},
        {"€uro", 0x20AC},  // three bytes
        {"０", 0xFF10},    // the full-width digit zero
    };
    for (const Case& c : cases) {
        Node* root =
            load(std::string(R"(<Label name="map" texture="digits.png" charWidth="8" charHeight="12" )") +
                 "firstChar=\"" + c.firstChar + "\" text=\"1\"/>");
        auto* map = dynamic_cast<Label*>(root);
        ASSERT_NE(map, nullptr) << c.firstChar;
        EXPECT_EQ(map->getStartCharMap(), c.start) << c.firstChar;
        // root and map are the same node, so nothing is read through map once it has left the
        // scene.
        root->removeFromParent();
    }
    // With no first character there is no code for the first cell, so no label is made.
    EXPECT_EQ(load(R"(<Label texture="digits.png" charWidth="8" charHeight="12" firstChar="" text="1"/>)"),
              nullptr);
}
