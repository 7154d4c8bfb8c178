// What the caches behind object creation remember must never outlive what it was made from: textures
// found through a lookup scope, the last sprite frame found, and label layouts shared between labels.
#include <gtest/gtest.h>

#include <filesystem>

#include "DisplayTestEnv.h"
#include "engine/assets/SpriteFrameCache.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/RefPtr.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Label.h"

using namespace engine;
using display_test::DisplayTest;

using CreationCachesTest = DisplayTest;

TEST_F(CreationCachesTest, TexturesFoundInAScopeFollowRemovalsSearchPathsAndNewFiles) {
    auto* cache = TextureCache::getInstance();
    auto* files = FileUtils::getInstance();
    const std::vector<std::string> paths = files->getSearchPaths();
    std::filesystem::create_directories(dir() + "alt/");
    FileUtils::LookupScope scope;

    RefPtr<Texture2D> first = cache->addImage("big.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addImage("big.png"), first.get());
    cache->removeTextureForKey("big.png");
    RefPtr<Texture2D> again = cache->addImage("big.png");  // decoded anew, not the removed one
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.get(), first.get());
    EXPECT_EQ(cache->getTextureCount(), 1u);

    // Another directory first in the search paths: the same name is another image.
    writeImage("alt/big.png", 5, 6);
    std::vector<std::string> altFirst = paths;
    altFirst.insert(altFirst.begin(), dir() + "alt/");
    files->setSearchPaths(altFirst);
    Texture2D* alt = cache->addImage("big.png");
    ASSERT_NE(alt, nullptr);
    EXPECT_EQ(alt->getContentSize(), Size(5, 6));
    files->setSearchPaths(paths);
    EXPECT_EQ(cache->addImage("big.png"), again.get());

    // A name not found yet is looked up again: the file may appear.
    EXPECT_EQ(cache->addImage("late.png"), nullptr);
    writeImage("late.png", 3, 3);
    Texture2D* late = cache->addImage("late.png");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getContentSize(), Size(3, 3));
}

TEST_F(CreationCachesTest, TheLastFrameFoundGoesWithTheFrames) {
    auto* frames = SpriteFrameCache::getInstance();
    Texture2D* tex = TextureCache::getInstance()->addImage("sheet.png");
    ASSERT_NE(tex, nullptr);
    RefPtr<SpriteFrame> a = SpriteFrame::createWithTexture(tex, Rect(0, 0, 8, 8));
    RefPtr<SpriteFrame> b = SpriteFrame::createWithTexture(tex, Rect(8, 0, 8, 8));
    frames->addSpriteFrame(a.get(), "a.png");
    EXPECT_EQ(frames->getSpriteFrameByName("a.png"), a.get());
    EXPECT_EQ(frames->getSpriteFrameByName("a.png"), a.get());
    frames->addSpriteFrame(b.get(), "a.png");  // replaced under the same name
    EXPECT_EQ(frames->getSpriteFrameByName("a.png"), b.get());
    frames->removeSpriteFrameByName("a.png");
    EXPECT_EQ(frames->getSpriteFrameByName("a.png"), nullptr);
    frames->addSpriteFrame(a.get(), "a.png");
    EXPECT_EQ(frames->getSpriteFrameByName("a.png"), a.get());
    frames->removeSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameByName("a.png"), nullptr);
}

namespace {

std::vector<Vec2> pens(const Label* l) {
    std::vector<Vec2> out;
    for (const auto& g : l->getGlyphs())
        out.push_back(g.pen);
    return out;
}

}  // namespace

TEST_F(CreationCachesTest, LabelsLaidOutAlikeMatchAndEveryDifferenceIsLaidOutAnew) {
    RefPtr<Label> join = Label::createWithSystemFont("Join", "arial", 20);
    RefPtr<Label> twin = Label::createWithSystemFont("Join", "arial", 20);
    EXPECT_EQ(twin->getContentSize(), join->getContentSize());
    EXPECT_EQ(pens(twin.get()), pens(join.get()));
    EXPECT_EQ(twin->getStringLength(), 4u);

    // Size, box and alignment each change the layout.
    RefPtr<Label> bigger = Label::createWithSystemFont("Join", "arial", 24);
    EXPECT_GT(bigger->getContentSize().width, join->getContentSize().width);
    RefPtr<Label> centred =
        Label::createWithSystemFont("Join", "arial", 20, Size(200, 0), TextHAlignment::CENTER);
    EXPECT_EQ(centred->getContentSize().width, 200);
    EXPECT_GT(centred->getGlyphs()[0].pen.x, join->getGlyphs()[0].pen.x);
    RefPtr<Label> right =
        Label::createWithSystemFont("Join", "arial", 20, Size(200, 0), TextHAlignment::RIGHT);
    EXPECT_GT(right->getGlyphs()[0].pen.x, centred->getGlyphs()[0].pen.x);

    // A label changed later does not change the ones laid out like it.
    const std::vector<Vec2> before = pens(twin.get());
    join->setString("Watch all");
    join->setDimensions(30, 0);
    EXPECT_GT(join->getStringNumLines(), 1);
    EXPECT_EQ(pens(twin.get()), before);
    EXPECT_EQ(twin->getString(), "Join");
    EXPECT_EQ(twin->getGlyphs().size(), 4u);

    // Non-ASCII text goes through the same table of layouts.
    RefPtr<Label> chinese = Label::createWithSystemFont("你好 Join", "arial", 20);
    RefPtr<Label> chinese2 = Label::createWithSystemFont("你好 Join", "arial", 20);
    EXPECT_EQ(chinese2->getStringLength(), 7u);
    EXPECT_EQ(pens(chinese2.get()), pens(chinese.get()));
    EXPECT_GT(chinese->getContentSize().width, twin->getContentSize().width);
}
