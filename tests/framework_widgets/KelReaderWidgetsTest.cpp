/*
 * Feeds short layout texts through the reader and checks the widgets that come back, pinning down
 * attribute spellings, defaults and fallbacks. The tests share a fixture whose read helper builds
 * a fresh reader and parent, parses the text and casts the root object to the expected type. A
 * test then inspects that widget, or looks up objects by name or tag through the same reader. A
 * further read replaces reader and parent, so a widget pointer from the previous read should be
 * treated as gone.
 */
#include <string>
#include <vector>

#include "engine/ui/UI.h"
#include "framework/reader/KelReader.h"
#include "tests/framework/FrameworkTest.h"

namespace {

using engine::RefPtr;
using namespace engine::ui;

// Reader and parent are members, not locals of read, so that the loaded tree outlives the call and
// lookups by name still work afterwards.
class ReaderWidgetsTest : public FrameworkTest {
  protected:
    // Reads layout text under a 960 x 640 parent.
    template <typename T>
    T* read(const std::string& xml) {
        // A new reader carries no names over from the last one, which the list view test relies on
        // when it looks up "l" after a second read.
        reader = kel::KelReader::create();
        parent = engine::Node::create();
        parent->setContentSize(engine::Size(960, 640));
        // The cast gives null when the root is of another class as well as when loading gives
        // nothing, so a non-null result also proves the widget type.
        return dynamic_cast<T*>(reader->loadFromString(parent.get(), xml));
    }
    RefPtr<kel::KelReader> reader;
    RefPtr<engine::Node> parent;
};

TEST_F(ReaderWidgetsTest, LayoutTypeAndClippingWords) {
    struct Case {
        const char* attributes;
        Layout::Type type;
        bool clipping;
        Layout::ClippingType technique;
    };
    using T = Layout::Type;
    using C = Layout::ClippingType;
    // Words match by exact case: "True" and "1" leave clipping off, and "scissor" leaves the
    // technique at STENCIL. An unknown type word and an absent one differ: "Relative" gives
    // VERTICAL, while a layout with no type attribute is ABSOLUTE.
    const std::vector<Case> cases = {
        {R"(type="Vertical" enableClipping="true" clipping="Scissor")", T::VERTICAL, true, C::SCISSOR},
        {R"(type="Horizontal" enableClipping="True")", T::HORIZONTAL, false, C::STENCIL},
        {R"(type="Absolute" enableClipping="1" clipping="scissor")", T::ABSOLUTE, false, C::STENCIL},
        {R"(type="Relative")", T::VERTICAL, false, C::STENCIL},
        {R"(width="300")", T::ABSOLUTE, false, C::STENCIL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        auto* layout = read<Layout>(std::string("<Layout ") + c.attributes + "/>");
        ASSERT_NE(layout, nullptr);
        // The loader attaches the root to the parent it is given; the test adds nothing itself.
        EXPECT_EQ(layout->getParent(), parent.get());
        EXPECT_EQ(layout->getLayoutType(), c.type);
        EXPECT_EQ(layout->isClippingEnabled(), c.clipping);
        EXPECT_EQ(layout->getClippingType(), c.technique);
    }
    // "Vertical" stacks the children that follow.
    auto* layout = read<Layout>(R"(<Layout type="Vertical" width="200" height="100">
        <Layout name="a" width="50" height="30"/><Layout name="b" width="50" height="30"/></Layout>)");
    ASSERT_NE(layout, nullptr);
    // Positions count from the bottom: a height of 100 less two rows of 30 puts "b" at y = 40.
    EXPECT_EQ(reader->getNode("b")->getPosition(), engine::Vec2(0, 40));
}

TEST_F(ReaderWidgetsTest, ScrollAndListViews) {
    auto* list = read<ListView>(R"(<ListView name="l" innerHeight="800" width="810" height="500"/>)");
    ASSERT_NE(list, nullptr);
    // An absent innerWidth reads as 0 and is not widened to the list's own width of 810.
    EXPECT_EQ(list->getInnerContainerSize(), engine::Size(0, 800));
    EXPECT_EQ(list->getContentSize(), engine::Size(810, 500));
    // No direction was written, so this is the default for a list.
    EXPECT_EQ(list->getDirection(), ListView::Direction::VERTICAL);
    list = read<ListView>(
        R"(<ListView innerHeight="800" innerWidth="300" direction="Horizontal" bounce="true"/>)");
    EXPECT_EQ(list->getInnerContainerSize(), engine::Size(300, 800));
    EXPECT_EQ(list->getDirection(), ListView::Direction::HORIZONTAL);
    EXPECT_TRUE(list->isBounceEnabled());
    // The name "l" belonged to the first text, and the reader that knew it has been replaced.
    EXPECT_EQ(reader->getWidget("l"), nullptr);

    auto* scroll = read<ScrollView>(R"(<ScrollView direction="vertical" scrollBarEnabled="false"/>)");
    ASSERT_NE(scroll, nullptr);
    // Lower-case "vertical" is not a known word and falls back to NONE, whereas "Both" below is
    // matched.
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::NONE);
    EXPECT_FALSE(scroll->isScrollBarEnabled());
    EXPECT_EQ(read<ScrollView>(R"(<ScrollView direction="Both"/>)")->getDirection(),
              ScrollView::Direction::BOTH);
    EXPECT_NE(read<PageView>(R"(<PageView width="100"/>)"), nullptr);
}

TEST_F(ReaderWidgetsTest, ButtonTitleAndTextureKinds) {
    auto* b =
        read<Button>(R"(<Button name="ok" text="OK" fontName="Arial" fontSize="24.5" textColor="#FF102030"
        textureNormal="ui/sheet.plist/ok.png" texturePressed="ok_down.png" textureDisabled=".plist/x.png"/>)");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reader->getWidget("ok"), b);
    EXPECT_EQ(b->getTitleText(), "OK");
    EXPECT_EQ(b->getTitleFontName(), "Arial");
    // The size is cut to a whole number, so 24.5 becomes 24 rather than 25.
    EXPECT_EQ(b->getTitleFontSize(), 24);
    // With eight digits the first pair, FF, is not part of the colour; 10, 20 and 30 are red,
    // green and blue.
    EXPECT_EQ(b->getTitleColor(), engine::Color3B(0x10, 0x20, 0x30));
    EXPECT_EQ(b->getNormalTexture().file, "ok.png");
    // A path through a .plist names a frame in a sheet: "ui/sheet.plist/ok.png" is split, and the
    // texture keeps just "ok.png" with type PLIST.
    EXPECT_EQ(b->getNormalTexture().type, TextureResType::PLIST);
    EXPECT_EQ(b->getPressedTexture().file, "ok_down.png");
    EXPECT_EQ(b->getPressedTexture().type, TextureResType::LOCAL);
    // With no sheet name in front of ".plist" the path is not split, and the whole text stays a
    // local file name.
    EXPECT_EQ(b->getDisabledTexture().file, ".plist/x.png");
    EXPECT_EQ(b->getDisabledTexture().type, TextureResType::LOCAL);
    // A colour text of another length gives white.
    EXPECT_EQ(read<Button>(R"(<Button textColor="#1020304"/>)")->getTitleColor(), engine::Color3B::WHITE);
}

TEST_F(ReaderWidgetsTest, LoadingBarDirectionAndPercent) {
    auto* bar = read<LoadingBar>(R"(<LoadingBar direction="Left" percent="37.5"/>)");
    ASSERT_NE(bar, nullptr);
    // "Left" differs in case from the accepted "LEFT", so the bar gets the fallback direction.
    EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
    // The percent keeps its fraction, unlike a button's font size.
    EXPECT_FLOAT_EQ(bar->getPercent(), 37.5f);
    EXPECT_EQ(read<LoadingBar>(R"(<LoadingBar direction="LEFT"/>)")->getDirection(),
              LoadingBar::Direction::LEFT);
}

TEST_F(ReaderWidgetsTest, TextInputAndTextWidgets) {
    auto* field = read<TextField>(R"(<TextField text="abc" fontName="Courier" fontSize="22" pattern="#"
        maxLength="6"/>)");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getString(), "abc");
    EXPECT_EQ(field->getFontName(), "Courier");
    EXPECT_EQ(field->getFontSize(), 22);
    EXPECT_EQ(field->getMaxLength(), 6);
    // Reading maxLength stores the number without switching the limit on, which is why the seven
    // characters inserted below are all kept and the text grows to ten.
    EXPECT_FALSE(field->isMaxLengthEnabled());
    EXPECT_FALSE(field->isPasswordEnabled());
    field->insertText("defghij");
    EXPECT_EQ(field->getString(), "abcdefghij");
    field->setPasswordEnabled(true);
    // The pattern attribute supplies the mask character, shown once for each of the ten
    // characters.
    EXPECT_EQ(field->getStringForDisplay(), "##########");

    auto* atlas = read<TextAtlas>(R"(<TextAtlas text="1500" texture="digits.png" firstChar="0" charWidth="20"
        charHeight="30" name="n"/>)");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getString(), "1500");
    EXPECT_EQ(atlas->getStartChar(), '0');
    EXPECT_EQ(atlas->getItemWidth(), 20);
    EXPECT_EQ(reader->getWidget("n"), atlas);
    // Missing required attributes are reported in the log, yet a widget is still returned.
    EXPECT_NE(read<TextAtlas>(R"(<TextAtlas text="1"/>)"), nullptr);
    EXPECT_TRUE(logged("TextAtlas: \"text\", \"texture\" and \"firstChar\" are required"));

    auto* bm = read<TextBMFont>(R"(<TextBMFont src="missing.fnt" text="hi"/>)");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getString(), "hi");
    EXPECT_EQ(bm->getFntFile(), "missing.fnt");
}

TEST_F(ReaderWidgetsTest, CheckBoxSliderImageView) {
    auto* box = read<CheckBox>(R"(<CheckBox selected="true" textureFrontCross="a.plist/cross.png"/>)");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
    // Slot 3 is the one that textureFrontCross fills.
    EXPECT_EQ(box->getTexture(3).type, TextureResType::PLIST);
    EXPECT_EQ(box->getTexture(3).file, "cross.png");
    auto* slider = read<Slider>(R"(<Slider barTexture="bar.png" ballTexturePressed="ball_down.png"/>)");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getBarTexture().file, "bar.png");
    // Slot 1 of the ball textures holds the pressed image.
    EXPECT_EQ(slider->getBallTexture(1).file, "ball_down.png");
    auto* image = read<ImageView>(R"(<ImageView texture="pic.png"/>)");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getTexture().file, "pic.png");
}

TEST_F(ReaderWidgetsTest, RichTextRuns) {
    auto* rich = read<RichText>(R"(<RichText ignoreContentAdaptWithSize="false" width="200" height="50">
        <RichTextElement text="a" fontSize="0" tag="7" name="first"/>
        <RichTextElement text="b" image="pic.png" color="#FF0000"/>
        <RichTextElement image="pic.png"/>
        <RichTextElement text="c" fontName="Arial" fontSize="18" color="#80112233"/>
    </RichText>)");
    ASSERT_NE(rich, nullptr);
    EXPECT_FALSE(rich->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(rich->getContentSize(), engine::Size(200, 50));
    const auto& runs = rich->getElements();
    // Four elements give three runs: the third has an image but no text and is skipped, so index 2
    // is the run with text "c".
    ASSERT_EQ(runs.size(), 3u);
    auto* first = dynamic_cast<RichElementText*>(runs[0].get());
    ASSERT_NE(first, nullptr);
    // A font size of 0 is replaced by 10; the font name, black colour and full opacity checked
    // next are defaults for attributes left out.
    EXPECT_EQ(first->getFontSize(), 10);
    EXPECT_EQ(first->getFontName(), "Marker Felt");
    EXPECT_EQ(first->getColor(), engine::Color3B(0, 0, 0));
    EXPECT_EQ(first->getOpacity(), 255);
    // A tag and a name on a run register it with the reader, and both lookups give the same
    // object.
    EXPECT_EQ(reader->getRefByTag(7), first);
    EXPECT_EQ(reader->getRef("first"), first);
    // An element with both text and image becomes an image run, and its text does not add a second
    // one.
    auto* second = dynamic_cast<RichElementImage*>(runs[1].get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getFilePath(), "pic.png");
    EXPECT_EQ(second->getColor(), engine::Color3B(255, 0, 0));
    auto* third = dynamic_cast<RichElementText*>(runs[2].get());
    ASSERT_NE(third, nullptr);
    // The leading 80 is dropped from the colour, as with the button's eight-digit form.
    EXPECT_EQ(third->getColor(), engine::Color3B(0x11, 0x22, 0x33));
    EXPECT_EQ(third->getFontSize(), 18);

    // Without a parent a run produces nothing.
    reader = kel::KelReader::create();
    EXPECT_EQ(reader->loadFromString(nullptr, R"(<RichTextElement text="a"/>)"), nullptr);
}

TEST_F(ReaderWidgetsTest, WebViewLoadsWhileReadAndIsAPlainChild) {
    auto* web = read<WebView>(R"(<WebView url="about:blank" scalesPageToFit="true" width="300"/>)");
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->getParent(), parent.get());
    EXPECT_EQ(web->getURL(), "about:blank");
    // No frame has run since the read, so the load must have been started by reading the url
    // attribute.
    EXPECT_TRUE(web->isLoading());
    EXPECT_TRUE(web->getScalesPageToFit());
    EXPECT_EQ(web->getContentSize().width, 300);
}

}  // namespace
