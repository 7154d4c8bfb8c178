/*
 * Checks the basic helpers of the framework: creating components by class name, splitting and
 * trimming strings, searching vectors, reading JSON and caching the visible rectangle. Most tests
 * are plain function checks that need no engine. Only the rectangle test uses the FrameworkTest
 * fixture, because it needs a view. The registry and the cached rectangle outlive a single test,
 * so names registered here have to be unique and the rectangle is reset around its use.
 */
#include <rapidjson/document.h>

#include "framework/JsonUtil.h"
#include "framework/KelController.h"
#include "framework/KelVisibleRect.h"
#include "framework/StringUtil.h"
#include "framework/VectorUtil.h"
#include "tests/framework/FrameworkTest.h"

namespace {

// Differs from KelComponent only in its type, so a dynamic_cast can tell which factory made an
// object.
class RegistryProbe : public kel::KelController {
    KEL_DECLARE_CLASS(RegistryProbe)
};
KEL_REGISTER_CLASS(RegistryProbe)

kel::KelComponent* makeFirst() {
    return new RegistryProbe();
}
kel::KelComponent* makeSecond() {
    return new kel::KelComponent();
}

}  // namespace

TEST(Registry, CreatesRegisteredClassesByExactName) {
    kel::KelComponent* c = kel::KelComponent::createObject("RegistryProbe");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<RegistryProbe*>(c), nullptr);
    EXPECT_EQ(c->GetClassInfo(), &RegistryProbe::ms_classinfo);
    // The caller owns the one reference that createObject returns and has to release it.
    EXPECT_EQ(c->getReferenceCount(), 1u);
    c->release();

    // The lookup respects case, and an unknown name gives null rather than a default component.
    EXPECT_EQ(kel::KelComponent::createObject("registryprobe"), nullptr);
    EXPECT_EQ(kel::KelComponent::createObject("NotRegistered"), nullptr);

    kel::KelComponent* plain = kel::KelComponent::createObject("KelComponent");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassInfo(), &kel::KelComponent::ms_classinfo);
    plain->release();
}

TEST(Registry, FirstRegistrationWinsAndNullIsIgnored) {
    // Register receives only addresses, so static storage keeps these entries valid after the test
    // body has returned.
    static kel::ClassInfo first("DuplicateName", &makeFirst);
    static kel::ClassInfo second("DuplicateName", &makeSecond);
    static kel::ClassInfo noFactory("NoFactory", nullptr);
    EXPECT_EQ(kel::Register(&first), 1);
    // The result is 1 for a duplicate, for null and for an entry without a factory too, so it does
    // not tell whether the entry was taken. Only createObject below shows that.
    EXPECT_EQ(kel::Register(&second), 1);
    EXPECT_EQ(kel::Register(nullptr), 1);
    EXPECT_EQ(kel::Register(&noFactory), 1);
    kel::KelComponent* c = kel::KelComponent::createObject("DuplicateName");
    // makeFirst builds a RegistryProbe and makeSecond a plain KelComponent, so the cast succeeds
    // only if the first entry was kept.
    EXPECT_NE(dynamic_cast<RegistryProbe*>(c), nullptr);
    c->release();
    EXPECT_EQ(kel::KelComponent::createObject("NoFactory"), nullptr);
}

TEST(StringUtil, SplitsKeepingInnerEmptyPieces) {
    using V = std::vector<std::string>;
    EXPECT_EQ(kel::StringUtil::splitString("a,,b", ","), (V{"a", "", "b"}));
    // An empty piece at the end is dropped, while one at the start or in the middle is kept. Empty
    // input gives no pieces at all.
    EXPECT_EQ(kel::StringUtil::splitString("a,b,", ","), (V{"a", "b"}));
    EXPECT_EQ(kel::StringUtil::splitString(",a", ","), (V{"", "a"}));
    EXPECT_EQ(kel::StringUtil::splitString("", ","), V{});
    // The separator counts as a whole: taken as a set of characters, "::" would leave an empty
    // piece between a and b.
    EXPECT_EQ(kel::StringUtil::splitString("a::b", "::"), (V{"a", "b"}));
}

TEST(StringUtil, MapsKeyValuePieces) {
    using M = std::map<std::string, std::string>;
    EXPECT_EQ(kel::StringUtil::stringToMap(" a=1 ; b=2 ", ";"), (M{{"a", "1"}, {"b", "2"}}));
    // A later value replaces an earlier one with the same key.
    EXPECT_EQ(kel::StringUtil::stringToMap("a=1;a=2", ";"), (M{{"a", "2"}}));
    EXPECT_EQ(kel::StringUtil::stringToMap("a=1& b=2 &c", "&"), (M{{"a", "1"}, {"b", "2"}}));
    // Split at "=", "x=" gives one piece, "=5" two and "k=1=2" three. Only the entry with exactly
    // two pieces gets into the map, even though its key is empty.
    EXPECT_EQ(kel::StringUtil::stringToMap("x=&=5&k=1=2", "&"), (M{{"", "5"}}));
    // Blanks are trimmed at the ends of a whole entry, not around the equals sign, so they stay in
    // the key and the value.
    EXPECT_EQ(kel::StringUtil::stringToMap("a = 1", "&"), (M{{"a ", " 1"}}));
}

TEST(StringUtil, TrimsNumbersAndPrefixes) {
    std::string blanks = " \t\r\n \n";
    EXPECT_EQ(kel::StringUtil::trim(blanks), "");
    std::string s = "\t x y \r\n";
    EXPECT_EQ(kel::StringUtil::trim(s), "x y");
    // ltrim returns a reference to the string it was given, not to a copy.
    EXPECT_EQ(&kel::StringUtil::ltrim(s), &s);

    // The number at the start is read and the rest ignored; text that does not start with a number
    // gives 0.
    EXPECT_FLOAT_EQ(kel::StringUtil::stringToFloat("1.5abc"), 1.5f);
    EXPECT_EQ(kel::StringUtil::stringToFloat("abc"), 0.0f);
    EXPECT_EQ(kel::StringUtil::stringToInt("-42x"), -42);
    EXPECT_EQ(kel::StringUtil::stringToInt("x42"), 0);
    EXPECT_EQ(kel::StringUtil::intToString(-7), "-7");

    EXPECT_TRUE(kel::StringUtil::startWidth("abc", "ab"));
    EXPECT_FALSE(kel::StringUtil::startWidth("cab", "ab"));
    EXPECT_TRUE(kel::StringUtil::contains({"a", "b"}, "b"));
    EXPECT_FALSE(kel::StringUtil::contains({"a", "b"}, "B"));

    // Two null pointers do not count as equal, unlike in a plain pointer comparison.
    EXPECT_FALSE(kel::equals(nullptr, nullptr));
    EXPECT_FALSE(kel::equals("a", nullptr));
    EXPECT_TRUE(kel::equals("a", "a"));

    // Both values are 0, so a search by value would find x in a list that holds only y. The search
    // has to compare the pointers.
    int x = 0, y = 0;
    EXPECT_TRUE(kel::VectorUtil::contains({&y, &x}, &x));
    EXPECT_FALSE(kel::VectorUtil::contains({&y}, &x));
}

TEST(JsonUtil, ReadsNeverFail) {
    rapidjson::Document d;
    // The value "big" is 2^32 and "big1" is 2^32 + 1, both just beyond what 32 bits hold.
    d.Parse(R"({"s":"text","five":"5","i":7,"f":3.5,"big":4294967296,"big1":4294967297,"neg":-3,)"
            R"("arr":[1],"n":null})");
    ASSERT_FALSE(d.HasParseError());
    EXPECT_EQ(kel::JsonUtil::getString(&d, "s"), "text");
    EXPECT_EQ(kel::JsonUtil::getString(&d, "i"), "");
    EXPECT_EQ(kel::JsonUtil::getString(&d, "missing", "fb"), "fb");
    // An array, a number or a null pointer in place of the object gives the fallback, so callers
    // can chain reads without checking types.
    EXPECT_EQ(kel::JsonUtil::getString(&d["arr"], "s"), "");
    EXPECT_EQ(kel::JsonUtil::getString(&d["i"], "s"), "");
    EXPECT_EQ(kel::JsonUtil::getString(nullptr, "s"), "");
    EXPECT_EQ(kel::JsonUtil::getString(&d["s"]), "text");
    EXPECT_EQ(kel::JsonUtil::getString(&d["i"]), "");

    EXPECT_EQ(kel::JsonUtil::getInt(&d, "i"), 7);
    EXPECT_EQ(kel::JsonUtil::getInt(&d, "neg"), -3);
    // No conversion takes place: the string "5", the fraction 3.5 and a number beyond 32 bits each
    // give the fallback, not 5, 3 or a cut value.
    EXPECT_EQ(kel::JsonUtil::getInt(&d, "five"), 0);
    EXPECT_EQ(kel::JsonUtil::getInt(&d, "f"), 0);
    EXPECT_EQ(kel::JsonUtil::getInt(&d, "big"), 0);
    EXPECT_EQ(kel::JsonUtil::getInt(&d, "missing", 9), 9);
    EXPECT_EQ(kel::JsonUtil::getInt(nullptr, "i"), 0);

    // Only the low 32 bits arrive here: 2^32 gives 0 and 2^32 + 1 gives 1, while -3 keeps its
    // sign.
    EXPECT_EQ(kel::JsonUtil::getInt64(&d, "big"), 0);
    EXPECT_EQ(kel::JsonUtil::getInt64(&d, "big1"), 1);
    EXPECT_EQ(kel::JsonUtil::getInt64(&d, "neg"), -3);
    EXPECT_EQ(kel::JsonUtil::getInt64(&d, "f"), 0);

    EXPECT_TRUE(kel::JsonUtil::getValue(&d, "arr").IsArray());
    EXPECT_TRUE(kel::JsonUtil::getValue(&d, "missing").IsNull());
    EXPECT_TRUE(kel::JsonUtil::getValue(nullptr, "arr").IsNull());
}

TEST(JsonUtil, SerialisesCompactly) {
    rapidjson::Document d;
    d.Parse("{ \"a\" : [ 1, 2 ],\n \"b\" : \"x y\" }");
    // Blanks and line breaks between tokens go, but the blank inside the string "x y" stays.
    EXPECT_EQ(kel::JsonUtil::docToString(d), R"({"a":[1,2],"b":"x y"})");
}

TEST_F(FrameworkTest, VisibleRectIsCapturedOnFirstUse) {
    // An earlier test may already have filled the cache, so it is emptied before the view changes.
    kel::KelVisibleRect::resetForTesting();
    auto* view = engine::Director::getInstance()->getView();
    view->setFrameSize(engine::Size(960, 560));
    view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::NO_BORDER);
    // NO_BORDER takes the larger scale, max(960/960, 560/640) = 1, so 560 of the 640 design units
    // are visible and (640 - 560) / 2 = 40 are cut at the bottom. The top is then 40 + 560 = 600
    // and the middle 40 + 280 = 320.
    ASSERT_EQ(engine::Director::getInstance()->getVisibleOrigin(), engine::Vec2(0, 40));
    EXPECT_EQ(kel::KelVisibleRect::center(), engine::Vec2(480, 320));
    EXPECT_EQ(kel::KelVisibleRect::rightTop(), engine::Vec2(960, 600));
    EXPECT_EQ(kel::KelVisibleRect::bottom(), engine::Vec2(480, 40));
    EXPECT_EQ(kel::KelVisibleRect::left(), engine::Vec2(0, 320));
    EXPECT_EQ(kel::KelVisibleRect::leftTop(), engine::Vec2(0, 600));
    EXPECT_EQ(kel::KelVisibleRect::rightBottom(), engine::Vec2(960, 40));

    // Later changes of the visible area are not seen.
    view->setDesignResolutionSize(960, 640, engine::ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(kel::KelVisibleRect::getVisibleSize(), engine::Size(960, 560));
    // Leaves no 960 x 560 rectangle behind for later tests in this process.
    kel::KelVisibleRect::resetForTesting();
}
