// Asset files with values no editor writes: each case once crashed, hung or exhausted memory.
#include <fstream>
#include <limits>

#include "DisplayTestEnv.h"
#include "engine/assets/BMFont.h"
#include "engine/assets/ParticleFile.h"
#include "engine/assets/PlistValue.h"

namespace {

using display_test::DisplayTest;

// Only the particle case reads files by name, so it alone needs this fixture; the other two parse
// strings.
class HostileAssetsTest : public DisplayTest {
  protected:
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a loader opens the file.
        std::ofstream(dir() + name, std::ios::binary | std::ios::trunc) << text;
    }
};

TEST(PlistValueNumbers, IntegersOutsideTheIntRangeSaturate) {
    engine::PlistValue v;
    ASSERT_TRUE(engine::PlistValue::parse(
        "<plist><dict><key>big</key><real>1e20</real><key>small</key><integer>-1e300</integer>"
        "<key>nan</key><string>nan</string><key>plain</key><integer>42</integer></dict></plist>",
        v));
    // Converting an out-of-range double to int is undefined in C++, so the limits must be applied
    // before the conversion.
    EXPECT_EQ(v.getInt("big"), std::numeric_limits<int>::max());
    EXPECT_EQ(v.getInt("small"), std::numeric_limits<int>::min());
    EXPECT_EQ(v.getInt("nan", 7), 7);
    EXPECT_EQ(v.find("big")->asInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(v.getInt("plain"), 42);
}

TEST_F(HostileAssetsTest, ParticleCountIsCappedFromAFile) {
    write("huge.plist",
          "<plist><dict><key>maxParticles</key><real>1e12</real><key>particleLifespan</key><real>100</real>"
          "</dict></plist>");
    engine::ParticleConfig c;
    ASSERT_TRUE(engine::loadParticleFile("huge.plist", c));
    // Two limits act in turn: 1e12 first saturates to 2147483647, the number the log shows, and is
    // then cut to 10000.
    EXPECT_EQ(c.totalParticles, engine::kMaxParticles);
    EXPECT_TRUE(logged("maxParticles 2147483647 in " + dir() + "huge.plist is more than 10000, using 10000"));

    write("normal.plist", "<plist><dict><key>maxParticles</key><integer>500</integer></dict></plist>");
    // The same config is loaded again, so 500 must replace the capped count left by the first
    // file.
    ASSERT_TRUE(engine::loadParticleFile("normal.plist", c));
    EXPECT_EQ(c.totalParticles, 500);
}

TEST(BMFontNumbers, ValuesOutsideTheIntRangeSaturate) {
    engine::BMFont* font = engine::BMFont::createWithString(
        "info face=\"x\" size=-2147483648\ncommon lineHeight=99999999999 base=-99999999999\n"
        "char id=65 x=1 y=2 width=3 height=4 xadvance=5\n",
        "");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getFontSize(), std::numeric_limits<int>::max());
    EXPECT_EQ(font->getLineHeight(), std::numeric_limits<int>::max());
    // The limit is symmetric: the lower end is -2147483647, which can be negated within an int,
    // while -2147483648 cannot. The font size, read from a negative number, comes back positive.
    EXPECT_EQ(font->getBase(), -std::numeric_limits<int>::max());
    ASSERT_NE(font->getChar(65), nullptr);
    EXPECT_EQ(font->getChar(65)->xadvance, 5);
}

}  // namespace
