// The reader's own conversions give what tinyxml2's IntValue / FloatValue / BoolValue give.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "framework/reader/KelReader.h"

namespace {

// Each entry is pasted between double quotes without escaping, so an entry must not contain a
// double quote, an ampersand or a left angle bracket.
const char* const kNumbers[] = {
    "0",
    "-0",
    "10",
    "+7",
    "-3.5",
    "0.8",
    "1.25",
    ".5",
    "5.",
    "-.75",
    "0.1",
    "0.3",
    "123.456",
    "9999999",
    "1234567.8",
    "0.0000001",
    "3.14159265358979",
    "16777217",
    "1e3",
    "2.5E-2",
    "0x1F",
    "0X10",
    "inf",
    "-nan",
    "",
    "abc",
    " 12",
    "\t4.5",
    "12px",
    "1.2.3",
    "-",
    ".",
    "99999999999",
    "999999999",
    "-123456789",
    "2147483647",
    "-2147483648",
    "+",
    "0012",
    "-2147483649",
    "0x",
    "00000001.5",
    "1.0000000001",
    "340282350000000000000000000000000000000",
    "true",
    "True",
    "TRUE",
    "tRuE",
    "false",
    "False",
    "FALSE",
    "fals",
    "yes",
    " true",
    "true ",
    "t",
};

TEST(AttributeNumbersTest, MatchTinyxml2Conversions) {
    std::string xml = "<E";
    // The index makes the attribute names distinct (a0, a1, ...), as XML requires within one
    // element.
    for (size_t i = 0; i < sizeof kNumbers / sizeof kNumbers[0]; ++i)
        xml += " a" + std::to_string(i) + "=\"" + kNumbers[i] + "\"";
    xml += "/>";
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    int checked = 0;
    for (const tinyxml2::XMLAttribute* a = doc.FirstChildElement()->FirstAttribute(); a; a = a->Next()) {
        float expected = a->FloatValue(), got = kel::floatValue(a);
        // NaN is the one value unequal to itself. For it the test asks only that both results are
        // NaN, since sign and payload bits may differ.
        if (expected != expected) {
            EXPECT_NE(got, got) << a->Value();
        } else {
            // Comparing bytes allows no rounding difference and tells -0 from 0, which == would
            // treat as equal.
            EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                << "\"" << a->Value() << "\": " << expected << " vs " << got;
        }
        EXPECT_EQ(kel::intValue(a), a->IntValue()) << "\"" << a->Value() << "\"";
        EXPECT_EQ(kel::boolValue(a), a->BoolValue()) << "\"" << a->Value() << "\"";
        ++checked;
    }
    // Without this count the test would also pass if the parsed element held fewer attributes than
    // the table.
    EXPECT_EQ(checked, int(sizeof kNumbers / sizeof kNumbers[0]));
}

}  // namespace
