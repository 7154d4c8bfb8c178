/*
 * Pins down the Base64 and URL codecs with fixed pairs of input and output. Base64 is run both
 * ways on each vector and then fed malformed text, while the URL test covers escaping, lenient
 * decoding and form bodies. The codecs are free functions, so no fixture or test order is needed.
 */
#include <gtest/gtest.h>

#include "engine/base/Base64.h"
#include "engine/base/UrlEncode.h"

namespace {

TEST(Base64, Rfc4648VectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors) {
        EXPECT_EQ(engine::base64Encode(std::string(v.first)), v.second);
        std::string out;
        EXPECT_TRUE(engine::base64Decode(v.second, out)) << v.second;
        EXPECT_EQ(out, v.first);
    }
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once.
    std::string bin("\x00\xff\xfe\x80", 4);
    std::string out;
    EXPECT_EQ(engine::base64Encode(bin), "AP/+gA==");
    EXPECT_TRUE(engine::base64Decode("AP/+\r\ngA==", out));
    EXPECT_EQ(out, bin);
    EXPECT_TRUE(engine::base64Decode("Zm8", out));  // unpadded
    EXPECT_EQ(out, "fo");
}

TEST(Base64, RejectsMalformedInput) {
    for (const char* bad : {"Zg=", "Z===", "=Zg=", "Zg==Zg", "Zm9v!", "Z", "Zm9vY", "Zg===", "Zm-v"}) {
        // Starting from junk shows that a failed decode empties the output rather than leaving old
        // text in it.
        std::string out = "junk";
        EXPECT_FALSE(engine::base64Decode(bad, out)) << bad;
        EXPECT_TRUE(out.empty()) << bad;
    }
}

TEST(UrlEncode, LikeCurlEscape) {
    EXPECT_EQ(engine::urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(engine::urlEncode("a b&c=d+e/f?%"), "a%20b%26c%3Dd%2Be%2Ff%3F%25");
    EXPECT_EQ(engine::urlEncode("\xe4\xbd\xa0"), "%E4%BD%A0");
    EXPECT_EQ(engine::urlEncode(std::string("\0", 1)), "%00");
    // Both %20 and + give a space and %3d shows that lower-case hex is accepted, while the broken
    // escapes %zz and %4 pass through unchanged.
    EXPECT_EQ(engine::urlDecode("a%20b+c%3d%zz%4"), "a b c=%zz%4");
    EXPECT_EQ(engine::urlDecode(engine::urlEncode("x y+z\xe4")), "x y+z\xe4");
    EXPECT_EQ(engine::formEncode({{"user name", "bob&alice"}, {"pw", "a=b"}}),
              "user%20name=bob%26alice&pw=a%3Db");
}

}  // namespace
