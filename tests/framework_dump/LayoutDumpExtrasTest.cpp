// What the display and widget elements set, as layout dumps show it: in process through LayoutDump::build
// and through the kelview binary.
#include <sys/wait.h>
#include <unistd.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/FontCache.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/MenuItem.h"
#include "engine/ui/TextField.h"
#include "framework/debug/LayoutDump.h"
#include "framework/reader/KelAttributeTable.h"
#include "framework/reader/KelReader.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

std::string scratch() {
    return std::string(KEL_TEST_BINARY_DIR) + "/framework_dump_res-" + std::to_string(getpid()) + "/";
}

void writePng(const std::string& name, int w, int h) {
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 4, 255);
    stbi_write_png((scratch() + name).c_str(), w, h, 4, px.data(), w * 4);
}

std::string toJson(const rapidjson::Value& v) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    v.Accept(w);
    return buffer.GetString();
}

// Re-serialised, so the expectation may be written with any spacing.
std::string canonical(const std::string& json) {
    rapidjson::Document d;
    d.Parse(json.c_str());
    EXPECT_FALSE(d.HasParseError()) << json;
    return toJson(d);
}

const rapidjson::Value* findById(const rapidjson::Value& node, int id) {
    if (node["id"].GetInt() == id) return &node;
    for (const auto& child : node["children"].GetArray())
        if (const rapidjson::Value* found = findById(child, id)) return found;
    return nullptr;
}

// One expected member of a named node: a key of its "extra", or of the node itself when the key starts
// with a dot.
struct Case {
    const char* name;
    const char* key;
    const char* json;
};

// The layout fixtures with generated images, two sheets, a bitmap font and a particle file, in a scratch
// directory of this process that is the only search path.
class LayoutDumpTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::getInstance()->reset();
        Director::getInstance()->setView(new View(Size(960, 640)));
        fs::create_directories(scratch());
        for (const auto& entry : fs::directory_iterator(std::string(KEL_TEST_FIXTURES) + "/framework_dump"))
            fs::copy_file(entry.path(), scratch() + entry.path().filename().string(),
                          fs::copy_options::overwrite_existing);
        for (const char* f : {"font.fnt", "ring.plist"})
            fs::copy_file(std::string(KEL_TEST_FIXTURES) + "/engine_display/" + f, scratch() + f,
                          fs::copy_options::overwrite_existing);
        writePng("sheet.png", 64, 64);
        writePng("font.png", 64, 64);
        writePng("big.png", 30, 40);
        writePng("digits.png", 200, 30);  // ten cells of 20 x 30
        fs::copy_file(FontCache::defaultFontPath(), scratch() + "title.ttf",
                      fs::copy_options::overwrite_existing);
        FileUtils::getInstance()->setSearchPaths({scratch()});
        TextureCache::getInstance()->removeAllTextures();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        m_fontName = MenuItemFont::getFontName();
        m_fontSize = MenuItemFont::getFontSize();
        setLogToStderr(false);
        m_hook = setLogHook([this](const std::string& l) { logs.push_back(l); });
    }
    void TearDown() override {
        setLogHook(m_hook);
        setLogToStderr(true);
        MenuItemFont::setFontName(m_fontName);
        MenuItemFont::setFontSize(m_fontSize);
        Director::getInstance()->reset();
        SpriteFrameCache::getInstance()->removeSpriteFrames();
        TextureCache::getInstance()->removeAllTextures();
        std::error_code ec;
        fs::remove_all(scratch(), ec);
    }

    // Reads a layout file as kelview does (no parent) and dumps it.
    void dump(const std::string& file) {
        reader = kel::KelReader::create();
        root = reader->read(nullptr, scratch() + file);
        ASSERT_NE(root, nullptr);
        kel::LayoutDump::build(root.get(), reader.get(), doc);
    }
    const rapidjson::Value* node(const char* name) const {
        if (!doc["names"].HasMember(name)) return nullptr;
        return findById(doc["root"], doc["names"][name].GetInt());
    }
    void expectCases(const std::vector<Case>& cases) const {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + c.key);
            const rapidjson::Value* n = node(c.name);
            ASSERT_NE(n, nullptr);
            const rapidjson::Value& where = c.key[0] == '.' ? *n : (*n)["extra"];
            const char* key = c.key[0] == '.' ? c.key + 1 : c.key;
            ASSERT_TRUE(where.HasMember(key)) << toJson((*n)["extra"]);
            EXPECT_EQ(toJson(where[key]), canonical(c.json));
        }
    }
    bool logged(const std::string& line) const {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }

    RefPtr<kel::KelReader> reader;
    RefPtr<Ref> root;
    rapidjson::Document doc;
    std::vector<std::string> logs;
    LogHook m_hook;
    std::string m_fontName;
    int m_fontSize = 0;
};

TEST_F(LayoutDumpTest, DisplayObjects) {
    dump("display.kel");
    expectCases({
        // Sprites show the frame name or the image file; missing images and frames leave them empty.
        {"framed", "texture", R"("btn.png")"},
        {"framed", ".color", R"("#102030")"},
        {"framed", ".opacity", "128"},
        {"framed", "flipX", "false"},
        {"image", "texture", R"("big.png")"},
        {"noImage", "texture", R"("")"},
        {"noImage", ".width", "0"},
        {"noFrame", "texture", R"("")"},
        {"nine", "texture", R"("panel.png")"},
        {"nine", "preferredSize", "[480, 64]"},
        {"nine", ".width", "480"},
        {"nine", "capInsets", "[0, 0, 0, 0]"},
        {"noNine", "texture", R"("")"},
        {"noNine", "preferredSize", "[20, 10]"},
        // Gradient colours drop the alpha pair; a text of another length is white.
        {"gradient", "startColor", R"("#00FF00")"},
        {"gradient", "endColor", R"("#FFFFFF")"},
        {"gradient", "vector", "[0, -1]"},
        // Labels by extension, and the first character of each kind.
        {"system", "labelType", R"("system")"},
        {"system", "fontName", R"("arial")"},
        {"system", "fontSize", "25"},
        {"system", "firstChar", "null"},
        {"ttf", "labelType", R"("ttf")"},
        {"ttf", "fontName", R"("title.ttf")"},
        {"ttf", "fontSize", "0"},
        {"bmfont", "labelType", R"("bmfont")"},
        {"bmfont", "fontSize", "20"},
        {"bmfont", "glyphs", "2"},
        {"charmap", "labelType", R"("charmap")"},
        {"charmap", "firstChar", R"("0")"},
        {"charmap", "text", R"("123")"},
        {"charmap", "fontName", R"("digits.png")"},
        {"fours", "firstChar", R"("4")"},
        {"atlas", "firstChar", R"("0")"},
        {"atlasItem", "firstChar", R"("0")"},
        {"atlasItem", "labelType", R"("charmap")"},
        {"fontItem", "labelType", R"("system")"},
        {"fontItem", "text", R"("go")"},
        {"bareItem", "labelType", "null"},
        // Toggles take menu-item children only.
        {"toggle", "subItems", "2"},
        {"toggle", "subItemTypes", R"(["MenuItemImage", "MenuItemFont"])"},
        // Particles: the first of "src" and "type" decides; gravity components not given are 0.
        {"snow", "preset", R"("Snow")"},
        {"snow", "file", R"("")"},
        {"snow", "totalParticles", "700"},
        {"ring", "preset", "null"},
        {"ring", "file", R"("ring.plist")"},
        {"ring", "mode", R"("radius")"},
        {"ring", "totalParticles", "50"},
        {"rain", "preset", R"("Rain")"},
        {"rain", "gravity", "[0, -100]"},
        {"rain", "totalParticles", "12"},
        {"rain", "emitRate", "5"},
        {"noFile", "preset", "null"},
        {"noFile", "file", R"("")"},
        {"noFile", "totalParticles", "150"},
        {"noFile", "emitRate", "0"},
        {"noFile", "life", "2"},
        {"unknown", "preset", "null"},
        {"unknown", "duration", "3"},
        // Progress timers: midpoint and rate are 0 unless given; the sprite child is the timer's.
        {"bar", "timerType", R"("bar")"},
        {"bar", "percentage", "75"},
        {"bar", "reverse", "true"},
        {"bar", "midpoint", "[0, 0]"},
        {"bar", "barChangeRate", "[0, 0]"},
        {"bar", "hasSprite", "true"},
        {"bar", ".children", "[]"},
        {"radial", "timerType", R"("radial")"},
        {"radial", "midpoint", "[0.5, 0]"},
        {"radial", "barChangeRate", "[0, 1]"},
        {"radial", "hasSprite", "false"},
        // Parallax children stack in reading order, whatever their own "zorder"; the offset is the position.
        {"far", "parallaxRatio", "[0.5, 1]"},
        {"far", "parallaxOffset", "[10, 20]"},
        {"far", ".zorder", "1"},
        {"mid", "parallaxRatio", "[0.8, 0]"},
        {"mid", ".zorder", "2"},
        {"near", ".zorder", "3"},
        // Clipping and drawing.
        {"clip", "inverted", "true"},
        {"clip", "alphaThreshold", "0.05"},
        {"clip", "hasStencil", "true"},
        {"clip", ".children", "[]"},
        {"noStencil", "hasStencil", "false"},
        {"noStencil", "inverted", "false"},
        {"draw", "primitives", "2"},
    });
    // Elements that produce nothing: no image or font to build the label from, a skipped toggle child.
    for (const char* absent : {"noTtf", "noBmfont", "noMap", "jpeg", "skipped"}) {
        SCOPED_TRACE(absent);
        EXPECT_EQ(node(absent), nullptr);
    }
    EXPECT_TRUE(logged("can't find sprite nothing.png"));
    // Only a parallax node's children get parallax keys.
    EXPECT_FALSE(node("image")->operator[]("extra").HasMember("parallaxRatio"));
}

TEST_F(LayoutDumpTest, Widgets) {
    dump("widgets.kel");
    expectCases({
        {"vertical", "layoutType", R"("vertical")"},
        {"vertical", "clippingEnabled", "true"},
        {"vertical", "clippingType", R"("scissor")"},
        {"horizontal", "layoutType", R"("horizontal")"},
        {"horizontal", "clippingEnabled", "false"},
        {"absolute", "layoutType", R"("absolute")"},
        {"absolute", "clippingEnabled", "false"},
        {"absolute", "clippingType", R"("stencil")"},
        {"relative", "layoutType", R"("vertical")"},
        {"plain", "layoutType", R"("absolute")"},
        // Inner sizes: each attribute replaces one dimension of (0, 0).
        {"tall", "innerSize", "[0, 800]"},
        {"tall", "direction", R"("vertical")"},
        {"tall", "items", "2"},
        {"tall", ".width", "810"},
        {"both", "innerSize", "[300, 800]"},
        {"both", "direction", R"("horizontal")"},
        {"both", "bounce", "true"},
        {"lower", "direction", R"("none")"},
        {"lower", "scrollBar", "false"},
        {"free", "direction", R"("both")"},
        {"barLeft", "direction", R"("right")"},
        {"barLeft", "percent", "37.5"},
        {"barLeft", "texture", R"("big.png")"},
        {"barLEFT", "direction", R"("left")"},
        {"barLEFT", "texture", R"("")"},
        // Font sizes are integers: 24.5 is 24.
        {"ok", "title", R"("OK")"},
        {"ok", "fontName", R"("Arial")"},
        {"ok", "fontSize", "24"},
        {"ok", "textColor", R"("#102030")"},
        {"ok", "textureNormal", R"("btn.png")"},
        {"ok", "texturePressed", R"("")"},
        {"field", "text", R"("abc")"},
        {"field", "maxLength", "6"},
        {"field", "maxLengthEnabled", "false"},
        {"field", "passwordEnabled", "false"},
        {"field", "passwordChar", R"("*")"},
        {"score", "labelType", R"("charmap")"},
        {"score", "firstChar", R"("0")"},
        {"score", "text", R"("1500")"},
        {"score", "glyphs", "4"},
        {"noMap", "text", R"("15")"},
        {"noMap", "glyphs", "0"},
        {"bm", "labelType", R"("bmfont")"},
        {"bm", "glyphs", "2"},
        {"noBm", "text", R"("hi")"},
        {"noBm", "glyphs", "0"},
        {"picture", "texture", R"("panel.png")"},
        {"picture", ".width", "30"},
        {"noPicture", "texture", R"("")"},
        {"check", "selected", "true"},
        {"slider", "percent", "0"},
        {"slider", "barTexture", R"("big.png")"},
        {"rich", "ignoreContentAdaptWithSize", "false"},
        {"rich", ".width", "200"},
        {"richDefault", "ignoreContentAdaptWithSize", "true"},
        {"richDefault", "runs", "[]"},
        {"web", "url", R"("about:blank")"},
    });
    // Runs in document order, with the defaults; an image run shows only its image.
    const rapidjson::Value& runs = (*node("rich"))["extra"]["runs"];
    ASSERT_EQ(runs.Size(), 3u);
    EXPECT_EQ(toJson(runs[0]), canonical(R"({"kind": "text", "text": "a", "fontName": "Marker Felt",
        "fontSize": 10, "color": "#000000", "opacity": 255, "tag": 0})"));
    EXPECT_EQ(toJson(runs[1]),
              canonical(R"({"kind": "image", "text": null, "fontName": null, "fontSize": null,
        "image": "big.png", "color": "#FF0000", "opacity": 255, "tag": 0})"));
    EXPECT_EQ(toJson(runs[2]["color"]), canonical(R"("#112233")"));
    EXPECT_EQ(toJson(runs[2]["fontSize"]), "18");
}

// The length setting does not limit input.
TEST_F(LayoutDumpTest, TextFieldTakesLongerInputThanItsMaxLength) {
    dump("widgets.kel");
    auto* field = dynamic_cast<ui::TextField*>(reader->getWidget("field"));
    ASSERT_NE(field, nullptr);
    field->insertText("defghij");
    kel::LayoutDump::build(root.get(), reader.get(), doc);
    expectCases({{"field", "text", R"("abcdefghij")"}, {"field", "maxLength", "6"}});
}

// kelview prints the same tree as the in-process dump, with texture names that do not depend on where
// the resources are.
TEST_F(LayoutDumpTest, KelviewPrintsTheSameTree) {
    for (const char* file : {"display.kel", "widgets.kel"}) {
        SCOPED_TRACE(file);
        std::string command = std::string("'") + KELVIEW + "' dump '" + scratch() + file + "' --resources '" +
                              scratch() + "' 2>'" + scratch() + "stderr.txt'";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
            out.append(buf, n);
        int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        rapidjson::Document printed;
        printed.Parse(out.c_str());
        ASSERT_FALSE(printed.HasParseError());

        MenuItemFont::setFontName(m_fontName);  // as a fresh process has them
        MenuItemFont::setFontSize(m_fontSize);
        dump(file);
        EXPECT_EQ(toJson(printed["root"]), toJson(doc["root"]));
        EXPECT_EQ(toJson(printed["names"]), toJson(doc["names"]));
    }
}

}  // namespace

namespace {

// The reader's element table, the lint's attribute table and the dump speak of the same elements: every
// element the reader dispatches has an attribute entry, and every node that an element with attributes
// of its own makes (read bare, with no file) is a type the dump describes in its "extra", so what a
// layout sets is seen in dumps.
TEST(LayoutKnowledge, ReaderLintAndDumpCoverTheSameElements) {
    Director::getInstance()->reset();
    Director::getInstance()->setView(new View(Size(960, 640)));
    setLogToStderr(false);
    std::vector<std::string> undescribed;
    int produced = 0;
    for (const auto& entry : kel::KelReader::elementTable()) {
        const std::string name(entry.first);
        const kel::ElementAttributes* spec = kel::KelAttributeTable::element(name);
        ASSERT_NE(spec, nullptr) << name;
        // A placeholder reads nothing; "IncludeNode" gives the included layout's root, described as its kind.
        if (spec->placeholder || !spec->common || spec->own.empty() || name == "IncludeNode") continue;
        RefPtr<kel::KelReader> reader(kel::KelReader::create());
        RefPtr<Ref> root(reader->readFromString(nullptr, "<Node><" + name + "/></Node>"));
        auto* node = dynamic_cast<Node*>(root.get());
        if (!node) continue;
        for (Node* child : node->getChildren()) {
            const std::string type = child->getTypeName();
            if (type == "CleanUpNode") continue;  // the layout's own clean-up node
            ++produced;
            if (!kel::LayoutDump::describes(type)) undescribed.push_back(name + " -> " + type);
        }
    }
    setLogToStderr(true);
    EXPECT_TRUE(undescribed.empty()) << ::testing::PrintToString(undescribed);
    EXPECT_GE(produced, 20);  // the elements that make a node with no file to read (23 today)
}

}  // namespace
