// Form, query and cookie reading of the lobby's requests.
#include <gtest/gtest.h>

#include "HttpForm.h"

using devserver::HttpForm;

// Feeds fixed strings to the two static readers of HttpForm, parse and cookie, and compares the
// exact text they give back.
TEST(HttpForm, DecodesFieldsAndKeepsTheFirstOfAName) {
    std::map<std::string, std::string> f;
    HttpForm::parse("a=1&b=%E4%BD%A0+x&a=2&&c&d=%zz%4&e=%41", f);
    EXPECT_EQ(f["a"], "1");
    EXPECT_EQ(f["b"], "你 x");
    EXPECT_EQ(f["c"], "");
    EXPECT_EQ(f["d"], "%zz%4") << "broken escapes stay as they are";
    EXPECT_EQ(f["e"], "A");
    // The empty piece between the two ampersands adds no entry, so five names remain.
    EXPECT_EQ(f.size(), 5u);
}

TEST(HttpForm, FindsOneCookieOfAHeader) {
    EXPECT_EQ(HttpForm::cookie("x=1; JSESSIONID=abc;y=2", "JSESSIONID"), "abc");
    EXPECT_EQ(HttpForm::cookie("XJSESSIONID=abc", "JSESSIONID"), "");
    EXPECT_EQ(HttpForm::cookie("", "JSESSIONID"), "");
}
