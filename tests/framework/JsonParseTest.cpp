// Parsing JSON from outside: nesting that once overflowed the stack is refused, ordinary replies pass.
#include <string>

#include "framework/JsonUtil.h"
#include "tests/framework/FrameworkTest.h"

namespace {

using JsonParseTest = FrameworkTest;

// Wraps the inner text in as many arrays as asked: a depth of 2 gives "[[1]]".
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(size_t(depth), '[') + inner + std::string(size_t(depth), ']');
}

TEST_F(JsonParseTest, DeepNestingIsRefusedWithoutRecursion) {
    rapidjson::Document d;
    const std::string deep(200000, '[');  // overflowed the stack of the recursive parser
    EXPECT_FALSE(kel::JsonUtil::parse(d, deep.data(), deep.size()));
    // The text is also unclosed and thus bad syntax, so this line is what shows that the depth was
    // the reason for the refusal.
    EXPECT_TRUE(logged("json nested deeper than 128 levels"));
    EXPECT_TRUE(d.IsNull());

    // The limit is inclusive: kMaxDepth levels pass and one more is refused.
    const std::string limit = nested(kel::JsonUtil::kMaxDepth);
    ASSERT_TRUE(kel::JsonUtil::parse(d, limit.data(), limit.size()));
    EXPECT_TRUE(d.IsArray());
    const std::string over = nested(kel::JsonUtil::kMaxDepth + 1);
    EXPECT_FALSE(kel::JsonUtil::parse(d, over.data(), over.size()));
}

TEST_F(JsonParseTest, BracketsInStringsDoNotCountAndErrorsAreLogged) {
    rapidjson::Document d;
    // The string holds far more brackets than the limit allows. The escaped quote must not end it,
    // or the bracket behind it would be counted as nesting.
    const std::string text = R"({"a":")" + std::string(1000, '[') + R"(\"[","b":[1,{"c":2}]})";
    ASSERT_TRUE(kel::JsonUtil::parse(d, text.data(), text.size()));
    EXPECT_EQ(kel::JsonUtil::getInt(d["b"][1], "c"), 2);

    const std::string broken = R"({"a":)";
    EXPECT_FALSE(kel::JsonUtil::parse(d, broken.data(), broken.size()));
    // The error code is read from the document, so a failed parse has to leave it there.
    EXPECT_TRUE(logged("json parse error " + std::to_string(int(d.GetParseError()))));
    EXPECT_FALSE(kel::JsonUtil::parse(d, nullptr, 0));
}

}  // namespace
